#pragma once

#include <locale>

/// Makes the classic "C" locale the global one for its lifetime, so that numbers are read and written with a point.
/// That is process-wide: meanwhile no other thread may rely on the global locale. A copy restores the old one too.
class LocaleHelper {
public:
    LocaleHelper();
    LocaleHelper(const LocaleHelper&) = default;
    LocaleHelper& operator=(const LocaleHelper&) = default;
    ~LocaleHelper();

private:
    std::locale m_previous;
    bool m_replaced;
};
