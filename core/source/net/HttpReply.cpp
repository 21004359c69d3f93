/*
 * Reads one HTTP/1.1 reply from a Receive callback through a fixed buffer. The constructor parses
 * the status line and header fields with readLine, which charges every byte to a shared budget.
 * For a chunked body, the constructor also decodes every chunk into m_decoded before it returns.
 * read then serves the body, either from m_decoded or from leftover buffer bytes followed by
 * direct receives. It counts m_left down when a length was given and counts m_unframedRead up
 * against the limit otherwise.
 */
#include "HttpReply.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace net {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only text is folded to lower case, so lowerCase must already be all lower case; a length
// mismatch returns false before any byte is compared.
bool equalsIgnoreCase(const std::string& text, const char* lowerCase) {
    size_t n = std::strlen(lowerCase);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

// Drops spaces and tabs at both ends of the text after from; for "Content-Length:  12 " with from
// just past the colon it gives "12".
std::string trimmed(const std::string& text, size_t from) {
    size_t end = text.size();
    while (from < end && isBlank(text[from]))
        ++from;
    while (end > from && isBlank(text[end - 1]))
        --end;
    return text.substr(from, end - from);
}

} // namespace

HttpReply::HttpReply(const Receive& receive, const lang::String& url, int bodyLimit, bool takeRedirect)
    : m_receive(receive), m_url(url), m_pos(0), m_end(0), m_length(0), m_limit(bodyLimit), m_left(-1),
      m_unframedRead(0), m_chunked(false), m_decodedPos(0), m_takeRedirect(takeRedirect) {
    readHeader();
    if (m_chunked)
        readChunkedBody();
}

void HttpReply::fail(const char* pattern) const { lang::throwError(lang::Exception(lang::Format(pattern, m_url))); }

void HttpReply::fail(const char* pattern, const std::string& detail) const {
    lang::throwError(
        lang::Exception(lang::Format(pattern, m_url, printable(detail.data(), static_cast<int>(detail.size())))));
}

void HttpReply::failTooLong() const {
    lang::throwError(lang::Exception(lang::Format("Body longer than {1,d} bytes from {0}", m_url, m_limit)));
}

lang::String HttpReply::printable(const char* text, int length) {
    std::string shown;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Anything outside space through tilde is escaped, so a CR byte shows as "\x0D"; the four
        // characters plus the terminator fit the five-byte escape.
        if (c >= ' ' && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    return lang::String(shown.c_str());
}

bool HttpReply::fill() {
    m_pos = 0;
    // A negative receive result is clamped to 0 and so counts as the end of the reply, just as 0
    // does.
    m_end = std::max(0, m_receive(m_buffer, BUFFER_SIZE));
    return m_end > 0;
}

// Lines end in LF, with or without CR before it.
void HttpReply::readLine(std::string& line, int& budget) {
    line.clear();
    for (;;) {
        // A line may span several fills; every byte taken, LF included, is charged to the budget
        // shared by all lines that spend it.
        if (m_pos == m_end && !fill())
            fail("Unexpected end of reply from {0}");
        const char* start = m_buffer + m_pos;
        int count = m_end - m_pos;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', count));
        int take = lf ? static_cast<int>(lf - start) + 1 : count;
        if (take > budget)
            fail("Reply header too long from {0}");
        budget -= take;
        line.append(start, lf ? take - 1 : take);
        m_pos += take;
        if (lf)
            break;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

void HttpReply::readHeader() {
    int budget = MAX_HEADER;
    std::string line;
    readLine(line, budget);
    // "HTTP/1.1 200 OK": a version, a space, three digits, then a space or nothing.
    size_t space = line.find(' ');
    if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || line.size() < space + 4 ||
        !isDigit(line[space + 1]) || !isDigit(line[space + 2]) || !isDigit(line[space + 3]) ||
        (line.size() > space + 4 && line[space + 4] != ' '))
        fail("Malformed status line {1} from {0}", line);
    // The three characters were checked as digits above, so stoi sees only those.
    int status = std::stoi(line.substr(space + 1, 3));
    const bool redirect =
        m_takeRedirect && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    std::string location;
    // A status outside 2xx that is not a taken redirect throws before any field is read.
    if ((status < 200 || status > 299) && !redirect)
        lang::throwError(lang::Exception(lang::Format("HTTP status {0} from {1}", status, m_url)));

    bool lengthGiven = false;
    for (;;) {
        readLine(line, budget);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        // A field line that starts with a colon or with a blank is refused.
        if (colon == std::string::npos || colon == 0 || isBlank(line[0]))
            fail("Malformed header field {1} from {0}", line);
        std::string name = line.substr(0, colon);
        std::string value = trimmed(line, colon + 1);
        if (equalsIgnoreCase(name, "content-length")) {
            long long length = 0;
            for (char c : value) {
                // The check after each digit keeps length at most INT_MAX, so the long long cannot
                // overflow; "12" becomes 1, then 12.
                if (!isDigit(c) || (length = length * 10 + (c - '0')) > INT_MAX)
                    fail("Invalid Content-Length {1} from {0}", value);
            }
            // The digit loop accepts an empty value, so it is refused here.
            if (value.empty())
                fail("Invalid Content-Length {1} from {0}", value);
            // Two lengths that differ leave the body's end unknown.
            if (lengthGiven && m_length != length)
                fail("Conflicting Content-Length from {0}");
            m_length = static_cast<int>(length);
            lengthGiven = true;
        } else if (equalsIgnoreCase(name, "location")) {
            location = value;
        } else if (equalsIgnoreCase(name, "content-type")) {
            m_contentType = lang::String().assign(value.data(), static_cast<unsigned>(value.size()));
        } else if (equalsIgnoreCase(name, "transfer-encoding")) {
            if (equalsIgnoreCase(value, "chunked"))
                m_chunked = true;
            else if (!equalsIgnoreCase(value, "identity"))
                fail("Unsupported transfer coding {1} from {0}", value);
        }
    }
    // For a taken redirect the body stays unread: m_left of 0 makes every read return 0, and
    // available() reports 0.
    if (redirect) {
        if (location.empty())
            lang::throwError(lang::Exception(lang::Format("HTTP status {0} without Location from {1}", status, m_url)));
        m_location = lang::String().assign(location.data(), static_cast<unsigned>(location.size()));
        m_chunked = false;
        m_length = 0;
        m_left = 0;
        return;
    }
    // A chunked body's own framing wins over any length field.
    if (m_chunked) {
        m_length = 0;
    } else if (lengthGiven) {
        // A declared length is checked against the limit before any body byte is read; without
        // one, m_left stays -1 and the body runs to the end of the reply.
        if (m_length > m_limit)
            failTooLong();
        m_left = m_length;
    }
}

void HttpReply::readChunkedBody() {
    std::string line;
    for (;;) {
        // Each chunk-size line gets a fresh budget, which the line end after that chunk's data
        // spends too.
        int budget = MAX_HEADER;
        readLine(line, budget);
        // A hexadecimal size, then optional extensions behind ';'.
        long long size = 0;
        size_t digits = 0;
        for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
            // With a limit of 1000 and 900 bytes decoded, size "65" fails at its second digit,
            // since 0x65 is 101 and only 100 bytes are left.
            size = size * 16 + hexValue(line[digits]);
            // Refused before any of it is stored.
            if (size > m_limit - static_cast<long long>(m_decoded.size()))
                failTooLong();
        }
        // An empty line, one not starting with a hex digit, or a size followed by anything but ';'
        // or a blank is refused.
        if (digits == 0 || (digits < line.size() && line[digits] != ';' && !isBlank(line[digits])))
            fail("Malformed chunk size {1} from {0}", line);
        if (size == 0)
            break;
        // Stored as it arrives, so a size that was claimed but never sent costs nothing.
        while (size > 0) {
            if (m_pos == m_end && !fill())
                fail("Unexpected end of reply from {0}");
            int take = static_cast<int>(std::min<long long>(size, m_end - m_pos));
            m_decoded.append(m_buffer + m_pos, take);
            m_pos += take;
            size -= take;
        }
        // The chunk data must be followed directly by an empty line.
        readLine(line, budget);
        if (!line.empty())
            fail("Missing line end after chunk from {0}");
    }
    // Trailer fields up to the blank line; none of them is used.
    int budget = MAX_HEADER;
    do
        readLine(line, budget);
    while (!line.empty());
    m_length = static_cast<int>(m_decoded.size());
}

int HttpReply::read(void* data, int size) {
    char* out = static_cast<char*>(data);
    if (size <= 0)
        return 0;
    if (m_chunked) {
        // At the end of the decoded body n is 0, which ends the caller's reads.
        int n = static_cast<int>(std::min<size_t>(size, m_decoded.size() - m_decodedPos));
        std::memcpy(out, m_decoded.data() + m_decodedPos, n);
        m_decodedPos += n;
        return n;
    }
    // With a limit of 100 and 100 bytes already delivered unframed, size is cut to 1; if that byte
    // arrives, m_unframedRead becomes 101 and failTooLong throws.
    if (m_left >= 0)
        size = std::min(size, m_left);
    else // one byte past the limit is enough to know the body is too long
        size = static_cast<int>(std::min<long long>(size, m_limit - m_unframedRead + 1));
    int total = 0;
    while (total < size) {
        int n;
        // Bytes left in the buffer after the header are handed out first.
        if (m_pos < m_end) {
            n = std::min(size - total, m_end - m_pos);
            std::memcpy(out + total, m_buffer + m_pos, n);
            m_pos += n;
        } else {
            // Large reads go straight from the connection into the caller's memory.
            n = m_receive(out + total, size - total);
            if (n <= 0) {
                // With a given length an early end is an error; without one it is the body's end,
                // and read returns what it got, possibly 0.
                if (m_left >= 0)
                    fail("Unexpected end of body from {0}");
                break;
            }
        }
        total += n;
    }
    if (m_left >= 0) {
        m_left -= total;
    } else {
        m_unframedRead += total;
        if (m_unframedRead > m_limit)
            failTooLong();
    }
    return total;
}

} // namespace net
