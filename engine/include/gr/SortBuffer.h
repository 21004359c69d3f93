#pragma once

namespace gr {

// Scratch memory of triangle sorting; only grows, so sorting every frame
// stops allocating once it is big enough.
class SortBuffer {
public:
    SortBuffer() = default;
    ~SortBuffer();
    SortBuffer(const SortBuffer&) = delete;
    SortBuffer& operator=(const SortBuffer&) = delete;

    // Makes room for shorts 16-bit entries after floats floats; old contents are kept.
    void reset(int shorts, int floats);

    float* floats() { return m_floats; }
    unsigned short* shorts() { return m_shorts; }
    int capacity() const { return m_capacity; }

private:
    unsigned char* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    float* m_floats = nullptr;
    unsigned short* m_shorts = nullptr;
};

} // namespace gr
