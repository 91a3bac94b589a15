#pragma once

// How the host brings a document up in the office when it is activated and takes it down again.
// The host's own presenter loads it hidden (the office runs it, nobody sees it); showing it in
// place, in a frame of the office made in our window, is a presenter of the embedding.

#include "wordhost/office/office.h"

#include <QByteArray>
#include <memory>

namespace wordhost {

// The states of the host, by number; callers compare them by their order.
enum TDocState : int
{
    stEmpty = 0,
    stLoaded = 1,
    stRunning = 2,
    stOpen = 3,
    stInPlaceActive = 4, // never reported
    stUIActive = 5,
};

class DocumentPresenter
{
public:
    virtual ~DocumentPresenter() = default;

    // Loads the stored bytes into the office and shows them. shown: the state the document is in
    // afterwards (stRunning when not shown, stOpen in the office's own window, stUIActive in place).
    // Throws dv::Error; then nothing of the document remains in the office.
    virtual std::unique_ptr<office::Document> present(office::Office& office, const QByteArray& bytes,
                                                      const office::LoadOptions& options,
                                                      TDocState& shown) = 0;
    // Called before the host closes a presented document (the embedding detaches its frame first).
    // Must not throw.
    virtual void withdraw(office::Document& doc) = 0;

    // Whether the presenter can take over a document the host made hidden from a template and has
    // not stored yet, instead of loading its bytes (a made document then never goes through its
    // bytes before it is filled).
    virtual bool adopts() const { return false; }
    virtual std::unique_ptr<office::Document> adopt(std::unique_ptr<office::Document> doc, TDocState& shown)
    {
        Q_UNUSED(shown);
        return doc;
    }
};

// Runs the document in the office without showing it.
class HiddenPresenter : public DocumentPresenter
{
public:
    std::unique_ptr<office::Document> present(office::Office& office, const QByteArray& bytes,
                                              const office::LoadOptions& options, TDocState& shown) override
    {
        office::LoadOptions o = options;
        o.hidden = true;
        std::unique_ptr<office::Document> doc = office.loadBytes(bytes, o);
        shown = stRunning;
        return doc;
    }
    void withdraw(office::Document&) override {}
    bool adopts() const override { return true; }
    std::unique_ptr<office::Document> adopt(std::unique_ptr<office::Document> doc, TDocState& shown) override
    {
        shown = stRunning;
        return doc;
    }
};

} // namespace wordhost
