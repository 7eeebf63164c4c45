#pragma once

// The coroutine support library under its standard names. The browser toolchain's libc++ 13 has
// it only as <experimental/coroutine>, which its clang accepts once the names are in std.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
