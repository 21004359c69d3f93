/*
 * Records each host call as a text line in calls and keeps the presented movie delegates until
 * they are dismissed. endMovies lets a test finish every playing movie.
 */
#include "support/RecordingHost.h"

#include <algorithm>

namespace testsupport {

void RecordingHost::endMovies() {
    // Iterates over a copy, since playEnded may call dismissMovie and erase from m_movies during
    // the loop.
    const std::vector<lang::Ptr<pf::VideoPlayerDelegate>> movies = m_movies;
    for (const lang::Ptr<pf::VideoPlayerDelegate>& movie : movies) {
        movie->playEnded();
        movie->playEnded();
    }
}

int RecordingHost::runAlert(const lang::String& title, const lang::String& message, const char* const* buttons,
                            int count) {
    // Title "T", message "M" and buttons OK and Cancel record "alert T: M [OK,Cancel]".
    std::string call = std::string("alert ") + title.c_str() + ": " + message.c_str() + " [";
    for (int i = 0; i < count; ++i)
        call += std::string(i ? "," : "") + buttons[i];
    calls.push_back(call + "]");
    return pressed;
}

bool RecordingHost::presentMovie(pf::VideoPlayerDelegate* delegate, const lang::String& path) {
    calls.push_back(std::string("present ") + path.c_str());
    m_movies.push_back(delegate);
    return true;
}

void RecordingHost::dismissMovie(pf::VideoPlayerDelegate* delegate) {
    calls.push_back("dismiss");
    m_movies.erase(std::find(m_movies.begin(), m_movies.end(), lang::Ptr<pf::VideoPlayerDelegate>(delegate)));
}

} // namespace testsupport
