#include "action_recorder.h"

#include <ctime>

#include "sync_events.h"

namespace qev::cli {

std::optional<int> ActionRecorder::Open(const Command& command, const CommandArguments& parsed, BanTime now,
                                        Console& console) {
    const auto address = parsed.Value(kStoreOption.name);
    if (!address) {
        for (const OptionSyntax* option : {&kServerOption})
            if (parsed.Value(option->name))
                return UsageError(command, std::string(option->name) + " goes with --store", console);
        return std::nullopt;
    }
    if (auto status = ParseStoreActor(command, parsed, now, actor_, console)) return status;
    if (!actor_.serverGiven) actor_.server = DefaultServerName(parsed.operands[0]);
    store_ = OpenStoreOrReport(*address, parsed, console);
    if (!store_) return kExitError;
    return std::nullopt;
}

std::optional<int> ActionRecorder::Record(std::span<const store::Event> events, Console& console) {
    try {
        if (!begun_) {
            store_->Begin();
            begun_ = true;
            storeNow_ = store_->Now();
            if (auto warning = ClockWarning(std::time(nullptr), storeNow_)) {
                clockOff_ = true;
                ReportWarning(console, *warning);
            }
        }
        stamped_.assign(events.begin(), events.end());
        StampEvents(stamped_, storeNow_, actor_.now, clockOff_);
        store_->Add(stamped_);
    } catch (const store::StoreError& error) {
        return ReportStoreError(error, console);
    }
    return std::nullopt;
}

int ActionRecorder::Finish(int status, bool keep, Console& console) {
    if (!begun_) return status;
    if (!keep) {
        store_->Rollback();
        return status;
    }
    try {
        store_->Commit();
    } catch (const store::StoreError& error) {
        store_->Rollback();
        return ReportStoreError(error, console);
    }
    return status;
}

}  // namespace qev::cli
