/* The suite's one spelling for a symbol exported from a shared library. The
 * libraries are built with hidden visibility, so only what a boundary file
 * marks with SUITE_EXPORT is in the dynamic symbol table (the checked-in
 * lists in cmake/exports/ say exactly which). Usable from C. */
#ifndef SUITE_EXPORT_H
#define SUITE_EXPORT_H

#if defined(__GNUC__)
#define SUITE_EXPORT __attribute__((visibility("default")))
#else
#define SUITE_EXPORT
#endif

#ifdef __cplusplus
#define SUITE_EXTERN_C extern "C"
#else
#define SUITE_EXTERN_C
#endif

#endif /* SUITE_EXPORT_H */
