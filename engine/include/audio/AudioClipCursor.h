#pragma once

#include <lang/Object.h>

namespace audio {

// One occurrence's read position in a clip's PCM data, in bytes. Shared by the
// copies of that occurrence's record, so moving the record keeps its place.
// Moved only by the thread that mixes.
class AudioClipCursor : public lang::Object {
public:
    int position = 0;
};

} // namespace audio
