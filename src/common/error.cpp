/*
 * Stores an error's message as QString and UTF-8.
 */
#include "common/error.h"

namespace dv {

// Reads m_message, as message is moved from; m_message must stay declared first.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

} // namespace dv
