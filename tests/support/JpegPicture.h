#pragma once
#include <string>

namespace Kestrum::Test {

// The bytes of a grey JPEG picture of the given size (libjpeg-turbo).
std::string GreyJpeg(int width, int height);

}  // namespace Kestrum::Test
