#include "GameLua.h"

#include <gamecore/GameHost.h>
#include <gamecore/NewsTitle.h>

#include <game/openURL.h>
#include <lang/Math.h>
#include <pf/AlertBox.h>
#include <pf/VideoPlayer.h>
#include <pf/WebView.h>

namespace gamecore {

char const* const GameLua::NEWS_TITLE = DEFAULT_NEWS_TITLE;

void GameLua::createTolvuNews(float x, float y, float width, float height) {
    if (m_newsView)
        return;
    m_newsView = new pf::WebView(lang::Math::saturatedInt(x), lang::Math::saturatedInt(y),
                                 lang::Math::saturatedInt(width), lang::Math::saturatedInt(height));
    m_newsView->setObserver(this);
}

void GameLua::destroyTolvuNews() { m_newsView = nullptr; }

void GameLua::loadTolvuNewsContent(lang::String address) {
    if (!m_newsView)
        return;
    setBoolean("tolvuNewsURLIsLoaded", false);
    m_newsView->loadUrl(address);
}

void GameLua::reloadTolvuNewsContent() {
    if (!m_newsView)
        return;
    setBoolean("tolvuNewsURLIsLoaded", false);
    m_newsView->reload();
}

void GameLua::showTolvuNews() {
    if (!m_newsView)
        return;
    m_newsView->show();
    setBoolean("tolvuNewsIsShown", true);
}

void GameLua::hideTolvuNews() {
    if (!m_newsView)
        return;
    m_newsView->hide();
    setBoolean("tolvuNewsIsShown", false);
}

void GameLua::onUrlLoadCompleted(bool ok, const lang::String& title, pf::WebView*) {
    setBoolean("tolvuNewsURLIsLoaded", ok && title == m_newsTitle);
}

bool GameLua::onLinkClicked(const lang::String& address, pf::WebView*) {
    // Opened here rather than by the view, so that the scripts can show the
    // address of a link that no browser opens.
    if (!game::openURL(address))
        setString("tolvuNewsLinkNotOpened", address);
    return false;
}

void GameLua::playVideo(lang::String file) {
    // A video that cannot be played leaves the game running with sound.
    if (!m_videoPlayer->playFullscreen(m_host->path(file), this))
        return;
    m_host->stopUpdate();
    m_host->activateAudio(false);
}

void GameLua::videoPlayEnded() {
    m_host->startUpdate();
    m_host->activateAudio(true);
}

void GameLua::showAlertBox(lang::String title, lang::String text) {
    lang::Ptr<pf::AlertBox> box = new pf::AlertBox;
    // Where no alert can be shown, the scripts draw their own.
    if (box->show(title, text, pf::AlertBox::BUTTONS_OK, nullptr) == pf::AlertBox::RESULT_NOT_SHOWN)
        call("showSystemPopup", title, text);
}

} // namespace gamecore
