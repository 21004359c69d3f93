/*
 * Gives access to the audio in a file or in a memory copy through an AudioReader. getData reads at
 * a caller's AudioClipCursor and moves it on by what was read, so several cursors can share one
 * clip. peekData lends a direct pointer into the memory copy, and the format queries forward to
 * the reader.
 */
#include <audio/AudioClip.h>

#include <audio/AudioClipCursor.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>

#include <cstring>
#include <typeinfo>

namespace audio {

AudioClip::AudioClip(AudioOutput*, const lang::String& name) {
    m_stream = new io::FileInputStream(name);
    // The reader takes the format guessed from the name.
    m_reader = new AudioReader(m_stream, io::guessFileFormat(name));
}

AudioClip::AudioClip(AudioOutput*, const void* data, int size, const AudioConfiguration& config) {
    io::ByteArrayInputStream* in = new io::ByteArrayInputStream(nullptr, size);
    m_stream = in;
    // The bytes go into the stream's own storage, which m_memory then points at for peekData.
    if (size > 0)
        memcpy(in->data(), data, size_t(size));
    m_reader = new AudioReader(m_stream, config);
    m_memory = reinterpret_cast<const unsigned char*>(in->data());
    m_memorySize = size;
}

AudioClip::~AudioClip() {
    m_reader = nullptr;
    m_stream = nullptr;
}

int AudioClip::getData(void* dst, int count, AudioClipCursor* cursor) {
    const int n = m_reader->readData(dst, cursor->position, count);
    cursor->position += n;
    return n;
}

const unsigned char* AudioClip::peekData(int position, int count, int* n) const {
    *n = 0;
    // An object of a derived type, a file clip, or a position outside the copy gets nothing. With
    // 100 bytes, position 90 and count 20, it yields 10 bytes at offset 90.
    if (!m_memory || typeid(*this) != typeid(AudioClip) || position < 0 || count <= 0 || position >= m_memorySize)
        return nullptr;
    *n = count < m_memorySize - position ? count : m_memorySize - position;
    return m_memory + position;
}

int AudioClip::audioFormat() const { return m_reader->audioFormat(); }
int AudioClip::channels() const { return m_reader->channels(); }
int AudioClip::sampleRate() const { return m_reader->sampleRate(); }
int AudioClip::byteRate() const { return m_reader->byteRate(); }
int AudioClip::blockAlign() const { return m_reader->blockAlign(); }
int AudioClip::bitsPerSample() const { return m_reader->bitsPerSample(); }
int AudioClip::dataSize() const { return m_reader->dataSize(); }

} // namespace audio
