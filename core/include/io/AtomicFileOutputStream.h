#pragma once

#include <io/OutputStream.h>

namespace io {

// Writes the new contents of a file beside it, in a temporary file of its
// own (name + ".tmp-" + the writer's pid + "-" + 12 random lower-case
// hexadecimal digits and 4 that check them, made exclusively), and
// puts them in place only on commit, so that the file holds either its old
// contents or all of the new ones, also when the process dies or the disk
// fills up meanwhile. Writers of one name, in this process or another, never
// share a temporary file: each commit puts one whole text in place and the
// last one stays. Failure messages name the file, not its temporary.
class AtomicFileOutputStream : public OutputStream {
public:
    // Throws io::FileNotFoundException "Failed to open {0} for writing" when
    // no temporary file can be made beside the file.
    explicit AtomicFileOutputStream(const lang::String& name);
    // Without a commit the temporary file is removed and the file is left as
    // it was.
    ~AtomicFileOutputStream() override;
    AtomicFileOutputStream(const AtomicFileOutputStream&) = delete;
    AtomicFileOutputStream& operator=(const AtomicFileOutputStream&) = delete;

    // Throws io::IOException "Failed to write {1} bytes to {0}" unless every
    // byte was written.
    void write(const void* data, int size) override;

    // Flushes the new contents to the disk and renames them over the file.
    // Throws io::IOException "Failed to replace {0}", leaving the file as it
    // was. Nothing may be written afterwards.
    void commit();

    // The file's name.
    lang::String toString() const override;

    // Removes the temporary files in the folder that writers of any of its
    // files left when their process died before the commit: only regular
    // files named exactly as the writer names them, check digits included,
    // whose process no longer runs; a running writer's temporary, and every
    // other file (a user's "notes.tmp-2023-12-31" among them), stay.
    // Returns how many were removed; a folder that cannot be read removes
    // none.
    static int removeAbandoned(const lang::String& folder);

private:
    lang::String m_name;
    lang::String m_temporary;
    int m_fd;
};

} // namespace io
