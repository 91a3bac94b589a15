#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace dv {

// The one exception type of the program: every layer raises it with a message meant for the user,
// and the general error display at the event boundary shows that message.
class Error : public std::exception
{
public:
    explicit Error(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace dv
