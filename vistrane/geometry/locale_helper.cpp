/*
 * Touches the global locale only when the captured one is not already "C".
 */
#include <vistrane/geometry/locale_helper.h>

LocaleHelper::LocaleHelper() : m_replaced(m_previous.name() != "C") {
    if (m_replaced)
        std::locale::global(std::locale::classic());
}

LocaleHelper::~LocaleHelper() {
    if (m_replaced)
        std::locale::global(m_previous);
}
