#pragma once
// The one mark for symbols that leave libZylPluginForNoxl.so. Everything else
// is compiled with hidden visibility, and the shared library's version script
// lists the same names, so nothing else can leak out.
#define ZYL_EXPORT __attribute__((visibility("default")))
#define ZYL_EXPORT_C extern "C" ZYL_EXPORT
