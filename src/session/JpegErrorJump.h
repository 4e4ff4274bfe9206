#pragma once
#include <jpeglib.h>

#include <csetjmp>

namespace Kestrum::Velquin {

// libjpeg's error handling for callers that must never exit: a fatal error formats its
// message into `text` and jumps back to the caller's setjmp on `jump`; warnings are silent.
// Between the setjmp and a jump no object with a destructor may live.
struct JpegErrorJump {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];

    // Fills `base` and returns it for the codec's `err`.
    jpeg_error_mgr* Install() {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr info) {
            auto* self = reinterpret_cast<JpegErrorJump*>(info->err);
            (*info->err->format_message)(info, self->text);
            std::longjmp(self->jump, 1);
        };
        base.output_message = [](j_common_ptr) {};
        return &base;
    }
};

}  // namespace Kestrum::Velquin
