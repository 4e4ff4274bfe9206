// Under AddressSanitizer the window tests run with one check off: Qt WebEngine deletes
// objects of its own through a base of another size inside its library, which the
// sanitizer reports as a new-delete type mismatch. Options given in ASAN_OPTIONS still
// apply on top of these.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELQUIN_ASAN 1
#endif

#ifdef VELQUIN_ASAN
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif
