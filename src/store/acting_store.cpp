/*
 * Forwards the calls of a Store to an inner store, with an ActingAs guard standing for the length
 * of the call; LastAddedSeq and Now go straight through. OpenActingStore opens the inner store
 * under such a guard and hands it back unwrapped when the identity is not switched. The wrapper
 * owns the inner store and closes it under the guard as well.
 */
#include "acting_store.h"

namespace qev::store {
namespace {

class ActingStore final : public Store {
public:
    ActingStore(const ActingIdentity& acting, std::unique_ptr<Store> inner)
        : acting_(acting), inner_(std::move(inner)) {}
    ~ActingStore() override {
        const ActingAs as(acting_);
        // Closed here by hand: left to the member's own destruction, the inner store would go
        // after this body ends, when the guard is gone already.
        inner_.reset();
    }

    void Begin() override {
        const ActingAs as(acting_);
        inner_->Begin();
    }
    void Commit() override {
        const ActingAs as(acting_);
        inner_->Commit();
    }
    void Rollback() noexcept override {
        const ActingAs as(acting_);
        inner_->Rollback();
    }
    Cursor ReadCursor(std::string_view server, FileKind kind) override {
        const ActingAs as(acting_);
        return inner_->ReadCursor(server, kind);
    }
    void WriteCursor(std::string_view server, FileKind kind, const Cursor& cursor) override {
        const ActingAs as(acting_);
        inner_->WriteCursor(server, kind, cursor);
    }
    std::uint64_t Add(std::span<const Event> events) override {
        const ActingAs as(acting_);
        return inner_->Add(events);
    }
    std::int64_t LastAddedSeq() const override { return inner_->LastAddedSeq(); }
    void ReadAfter(std::int64_t seq, std::span<const EventKind> kinds, const std::function<void(const Event&)>& onEvent,
                   std::int64_t upTo) override {
        const ActingAs as(acting_);
        // onEvent is called from inside this read, so the caller's code in it runs under the guard
        // too.
        inner_->ReadAfter(seq, kinds, onEvent, upTo);
    }
    std::int64_t LastSeq() override {
        const ActingAs as(acting_);
        return inner_->LastSeq();
    }
    std::optional<std::int64_t> SeqOfBan(const Event& ban) override {
        const ActingAs as(acting_);
        return inner_->SeqOfBan(ban);
    }
    std::optional<std::int64_t> MomentOfBan(const Event& ban) override {
        const ActingAs as(acting_);
        return inner_->MomentOfBan(ban);
    }
    std::optional<std::int64_t> LastUnbanOf(std::int64_t id, std::int64_t notAfter) override {
        const ActingAs as(acting_);
        return inner_->LastUnbanOf(id, notAfter);
    }
    void ReadUnbans(std::int64_t notAfter, const std::function<void(std::int64_t, std::int64_t)>& onUnban) override {
        const ActingAs as(acting_);
        inner_->ReadUnbans(notAfter, onUnban);
    }
    std::int64_t Now() override { return inner_->Now(); }
    void History(std::int64_t id, const std::function<void(const Event&)>& onEvent) override {
        const ActingAs as(acting_);
        inner_->History(id, onEvent);
    }

private:
    // A copy of its own, so the wrapper does not depend on how long the caller keeps the identity.
    ActingIdentity acting_;
    std::unique_ptr<Store> inner_;
};

}  // namespace

std::unique_ptr<Store> OpenActingStore(const ActingIdentity& acting,
                                       const std::function<std::unique_ptr<Store>()>& open) {
    if (!acting.switched) return open();
    std::unique_ptr<Store> inner;
    {
        // The block ends the guard as soon as the store is open, or when open throws.
        const ActingAs as(acting);
        inner = open();
    }
    return std::make_unique<ActingStore>(acting, std::move(inner));
}

}  // namespace qev::store
