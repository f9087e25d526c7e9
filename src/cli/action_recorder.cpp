/*
 * Carries one command's events to the shared store, or to an outbox when the store cannot be
 * reached. Open runs first and settles which of the two it is, Record may then be called
 * repeatedly, and Finish ends the work once the edit's outcome is known. All Record calls share
 * one transaction, and with it one reading of the store's clock.
 */
#include "action_recorder.h"

#include <ctime>

#include "iso_time.h"
#include "outbox.h"
#include "sync_events.h"

namespace qev::cli {

std::optional<int> ActionRecorder::Open(const Command& command, const CommandArguments& parsed, BanTime now,
                                        Console& console) {
    const auto address = parsed.Value(kStoreOption.name);
    if (!address) {
        // Only --server is refused without --store: ban also writes --admin and --reason into a
        // ban log's own cells.
        for (const OptionSyntax* option : {&kServerOption})
            if (parsed.Value(option->name))
                return UsageError(command, std::string(option->name) + " goes with --store", console);
        return std::nullopt;
    }
    if (auto status = ParseStoreActor(command, parsed, now, actor_, console)) return status;
    if (!actor_.serverGiven) actor_.server = DefaultServerName(parsed.operands[0]);
    address_ = *address;
    store_ = OpenStoreOrReport(*address, parsed, console, unreachable_);
    // An unreachable store does not stop the command: unreachable_ stays set and steers Record and
    // Finish to the outbox. Any other failure to open ends it here.
    if (!store_) return unreachable_ ? std::nullopt : std::optional<int>(kExitError);
    return SendOutbox(*store_, address_, console);
}

std::optional<int> ActionRecorder::Record(std::span<const store::Event> events, Console& console) {
    if (!store_) {
        // These events never pass through StampEvents, so they get the command's time here.
        for (store::Event event : events) {
            event.happened = actor_.now;
            waiting_.push_back(std::move(event));
        }
        return std::nullopt;
    }
    try {
        if (!begun_) {
            store_->Begin();
            // Set before the clock is read, so that if Now() throws, Finish still rolls the opened
            // transaction back.
            begun_ = true;
            storeNow_ = store_->Now();
            // Compares the machine's real clock, not actor_.now, which --now may have set to
            // another moment.
            if (auto warning = ClockWarning(std::time(nullptr), storeNow_)) {
                clockOff_ = true;
                ReportWarning(console, *warning);
            }
        }
        // Every server skips an event that happened after the store's clock.
        if (!clockOff_ && actor_.now > storeNow_ + kClockTolerance)
            return ReportError(console, "store: --now " + std::to_string(actor_.now) + " is after the store's clock (" +
                                            FormatIsoUtc(storeNow_) +
                                            "); what happens is recorded as it happens: leave --now out");
        stamped_.assign(events.begin(), events.end());
        StampEvents(stamped_, storeNow_, actor_.now, clockOff_);
        store_->Add(stamped_);
    } catch (const store::StoreError& error) {
        return ReportStoreError(error, console);
    }
    return std::nullopt;
}

namespace {

std::string WhatWaits(std::span<const store::Event> events) {
    if (events.size() != 1) return std::to_string(events.size()) + " events wait";
    switch (static_cast<store::EventKind>(events[0].kind)) {
        case store::EventKind::Unban: return "the unban waits";
        case store::EventKind::Purge: return "the purge waits";
        default: return "the ban waits";
    }
}

}  // namespace

int ActionRecorder::Finish(int status, bool keep, Console& console) {
    if (unreachable_) {
        if (!keep || waiting_.empty()) return status;
        std::string where;
        if (auto why = KeepInOutbox(address_, waiting_, where))
            return ReportError(console, std::string("store: ") + unreachable_->what() +
                                            "; what this command did is not recorded for the fleet: " + *why);
        ReportWarning(console, std::string("store: ") + unreachable_->what());
        ReportWarning(console, "the store is out of reach; " + WhatWaits(waiting_) + " in " + where +
                                   " and goes with the next sync");
        return status;
    }
    // Nothing was recorded, or Begin itself threw, so there is no transaction to end.
    if (!begun_) return status;
    if (!keep) {
        store_->Rollback();
        return status;
    }
    try {
        store_->Commit();
    } catch (const store::StoreError& error) {
        store_->Rollback();
        // The store's error status replaces the command's own, so a lost record does not pass as
        // success.
        return ReportStoreError(error, console);
    }
    return status;
}

}  // namespace qev::cli
