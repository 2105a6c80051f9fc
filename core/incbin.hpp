#pragma once
// A file's bytes compiled into the program at build time: `symbol` to `symbol_end`, read-only.
#define RQ_INCBIN(symbol, path)                                                               \
    __asm__(".pushsection .rodata\n.balign 16\n.global " #symbol "\n.hidden " #symbol "\n" #symbol \
            ":\n.incbin \"" path "\"\n.global " #symbol "_end\n.hidden " #symbol "_end\n" #symbol   \
            "_end:\n.popsection\n");                                                          \
    extern "C" const char symbol[];                                                           \
    extern "C" const char symbol##_end[];
