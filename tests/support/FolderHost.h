#pragma once

#include <gamecore/GameHost.h>

#include <io/PathName.h>

#include <string>

namespace testsupport {

// An application for a game object that holds no touches, wants no sound and
// keeps the zoom at 1; its data files are those of one folder. Header only,
// so that the fuzz targets can use it without the test libraries.
class FolderHost : public gamecore::GameHost {
public:
    explicit FolderHost(const std::string& folder) : m_folder(folder) {}

    lang::String path(const lang::String& name) const override { return io::PathName(m_folder.c_str(), name).m_path; }
    void quit() override {}
    void allowSleep(bool) override {}
    void setZoom(float) override {}
    float zoom() const override { return 1; }
    float lastZoom() const override { return 1; }
    bool audioActive() const override { return false; }
    int touchCount() const override { return 0; }
    Touch touch(int) const override { return Touch{0, 0, 0}; }
    void stopUpdate() override {}
    void startUpdate() override {}
    bool activateAudio(bool) override { return false; }

private:
    std::string m_folder;
};

} // namespace testsupport
