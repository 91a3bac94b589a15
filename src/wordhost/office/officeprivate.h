#pragma once

// Private: what the office's frames in our windows (frame.cpp) need of Office.

#include "wordhost/office/office.h"
#include "wordhost/office/unoutil.h"

#include <QMetaObject>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XComponent.hpp>

#include <functional>
#include <memory>

namespace office::detail {

// Where a load goes: empty for a new frame of the Desktop, else into this frame.
struct FrameTarget
{
    css::uno::Reference<css::frame::XFrame> frame;
    // Runs on the loaded component before it becomes a Document.
    std::function<void(const css::uno::Reference<css::lang::XComponent>&)> loaded;
};

std::unique_ptr<Document> loadFile(Office& office, const QString& path, const LoadOptions& options,
                                   const FrameTarget& into);
std::unique_ptr<Document> loadBytes(Office& office, const QByteArray& bytes, const LoadOptions& options,
                                    const FrameTarget& into);

// Starts the office when needed (throws dv::Error).
std::shared_ptr<Session> runningSession(Office& office);
// The session of the office now connected, without starting one.
std::shared_ptr<Session> currentSession(const Office& office);
bool runsHeadless(const Office& office);
// Calls ended (in context's thread) when the office process now running ends, for whatever reason.
QMetaObject::Connection whenOfficeEnds(Office& office, QObject* context, std::function<void()> ended);

} // namespace office::detail
