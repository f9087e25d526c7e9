#include "thread_zone.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <memory>
#endif

namespace qev {
namespace {

struct LooseZone {
    ZoneModel model;
    bool hadTz = false;
    std::string tz;
};

#ifdef _WIN32
// A fiber-local slot: Windows calls its callback with the thread's value when
// the thread ends, without touching emulated TLS.
void NTAPI DeleteLooseZone(void* zone) {
    delete static_cast<LooseZone*>(zone);
}

DWORD LooseZoneSlot() {
    static const DWORD slot = FlsAlloc(DeleteLooseZone);
    return slot;
}

// Without a slot (Windows has run out of them) the model is kept in a plain
// pointer and left behind at thread exit.
thread_local LooseZone* unslotted = nullptr;

LooseZone* KeptLooseZone() {
    const DWORD slot = LooseZoneSlot();
    return slot == FLS_OUT_OF_INDEXES ? unslotted : static_cast<LooseZone*>(FlsGetValue(slot));
}

LooseZone* KeepLooseZone(LooseZone* zone) {
    delete KeptLooseZone();
    if (const DWORD slot = LooseZoneSlot(); slot != FLS_OUT_OF_INDEXES)
        FlsSetValue(slot, zone);
    else
        unslotted = zone;
    return zone;
}
#else
// Native TLS runs this destructor while the storage is still there.
thread_local std::unique_ptr<LooseZone> looseZone;

LooseZone* KeptLooseZone() {
    return looseZone.get();
}

LooseZone* KeepLooseZone(LooseZone* zone) {
    looseZone.reset(zone);
    return zone;
}
#endif

}  // namespace

const ZoneModel*& ThreadScopedZone() {
    thread_local const ZoneModel* scoped = nullptr;
    return scoped;
}

const ZoneModel& ThreadLooseZone() {
    const char* tz = std::getenv("TZ");
    const bool hasTz = tz != nullptr;
    LooseZone* zone = KeptLooseZone();
    if (zone == nullptr || hasTz != zone->hadTz || (hasTz && zone->tz != tz)) {
        zone = KeepLooseZone(new LooseZone);
        zone->hadTz = hasTz;
        zone->tz = hasTz ? tz : "";
    }
    return zone->model;
}

}  // namespace qev
