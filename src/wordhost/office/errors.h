#pragma once

#include "common/error.h"

namespace office {

// The office process that held the work has ended (crashed, was killed or shut down): nothing of it
// can be reached any more. The next operation starts a new office.
class OfficeLost : public dv::Error
{
public:
    using dv::Error::Error;

    // For an error that met the office's end without saying so (a call on the new office that
    // does not hold the document): the error raised instead.
    static OfficeLost insteadOf(const dv::Error& error)
    {
        if (const auto* lost = dynamic_cast<const OfficeLost*>(&error))
            return *lost;
        return OfficeLost(QStringLiteral("The office ended unexpectedly while it held the document; the next "
                                         "office operation starts a new office."));
    }
};

} // namespace office
