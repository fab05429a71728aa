/*
 * Keeps a tree of owned components and a byte stream held in memory. An owner's list and each
 * entry's back pointer change together in Insert and Remove, which construction and destruction go
 * through, so deleting a component takes it out of its owner and deletes what it owns. The
 * stream's calls share one position, which Seek may leave beyond the end.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <cstring>

#include "vcl/SysUtils.h"

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) {
        AOwner->Insert(this);
        if (AOwner->FComponentState.Contains(TComponentStateFlag::csDesigning))
            FComponentState << TComponentStateFlag::csDesigning;
    }
}

TComponent::~TComponent() {
    FComponentState << TComponentStateFlag::csDestroying;
    DestroyComponents();
    if (FOwner) FOwner->Remove(this);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // Unlinking first clears the owner pointer, so the destructor does not call Remove again;
        // reading the back afresh each pass allows for destructors that delete siblings.
        Remove(c);
        delete c;
    }
}

void TComponent::Insert(TComponent* c) {
    FComponents.push_back(c);
    c->FOwner = this;
}

void TComponent::Remove(TComponent* c) {
    auto it = std::find(FComponents.begin(), FComponents.end(), c);
    if (it != FComponents.end()) FComponents.erase(it);
    c->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(const String& name) const {
    // Unnamed components have an empty name, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::SetDesigning(bool designing) {
    if (designing)
        FComponentState << TComponentStateFlag::csDesigning;
    else
        FComponentState >> TComponentStateFlag::csDesigning;
    for (TComponent* c : FComponents) c->SetDesigning(designing);
}

void TComponent::SetLoading(bool loading) {
    if (loading)
        FComponentState << TComponentStateFlag::csLoading << TComponentStateFlag::csReading;
    else
        FComponentState >> TComponentStateFlag::csLoading >> TComponentStateFlag::csReading;
}

void TComponent::Loaded() { SetLoading(false); }

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t end = FPosition + count;
    // A gap left by seeking past the end is zero-filled: size 10, position 12, count 3 gives size
    // 15 with bytes 10 and 11 zero.
    if (end > Size()) FData.resize(static_cast<std::size_t>(end));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // With size 10, position 8 and count 5 this gives 2; a position past the end gives 0.
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, Size() - FPosition));
    if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = FPosition;
    if (origin == TSeekOrigin::soEnd) base = Size();
    FPosition = std::max<std::int64_t>(0, base + offset);
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    FPosition = std::min(FPosition, Size());
}
