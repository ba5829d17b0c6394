// Assertions for programming errors. Unlike assert(), they stay active in
// release builds: a broken caller contract stops the program with a message
// instead of running on into undefined behaviour.
#ifndef OVPRINTCONF_OVASSERT_H
#define OVPRINTCONF_OVASSERT_H

namespace ov {
[[noreturn]] void AssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept;
}  // namespace ov

#define OV_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::ov::AssertFail(#cond, __FILE__, __LINE__))

#endif  // OVPRINTCONF_OVASSERT_H
