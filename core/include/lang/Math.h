#pragma once

namespace lang {

class Math {
public:
    static constexpr float PI = 3.1415927f;
};

} // namespace lang
