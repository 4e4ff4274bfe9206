#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrum::Velquin {

// MD5 (RFC 1321) of the bytes as given, as 32 lower-case hexadecimal digits.
class CMd5A {
public:
    virtual ~CMd5A() = default;
    std::string MD5String(std::string_view text);

private:
    struct Context {
        uint32_t state[4];
        uint32_t count[2];
        unsigned char buffer[64];
    };
    static void MD5Init(Context& ctx);
    static void MD5Update(Context& ctx, const unsigned char* input, size_t len);
    static void MD5Final(unsigned char digest[16], Context& ctx);
    static void MD5Transform(uint32_t state[4], const unsigned char block[64]);
};

}  // namespace Kestrum::Velquin
