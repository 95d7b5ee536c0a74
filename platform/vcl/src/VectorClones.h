#pragma once
// DEVODIR_VECTOR_CLONES before a pixel loop's function: an AVX2 copy beside
// the plain one, chosen by the processor at load time (an ifunc), and the
// loop vectorised at -O3. Not in the sanitizer builds: the chooser runs
// before the sanitizer's run time is set up and would crash every program at
// start.

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define DEVODIR_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define DEVODIR_VECTOR_CLONES
#endif
#endif
#ifndef DEVODIR_VECTOR_CLONES
#if defined(__clang__)
#define DEVODIR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DEVODIR_VECTOR_CLONES __attribute__((optimize("O3"), target_clones("avx2", "default")))
#endif
#endif
