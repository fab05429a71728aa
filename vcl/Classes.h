// Components with owners, and the memory stream.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/System.h"

class TComponent;

// Objects whose properties can be read from stored form data.
class TPersistent : public TObject {};

enum class TComponentStateFlag { csLoading, csReading, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateFlag>;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(const String& name) { FName = name; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)); }
    // Case-insensitive lookup among the owned components.
    TComponent* FindComponent(const String& name) const;

    std::intptr_t Tag() const { return FTag; }
    void SetTag(std::intptr_t tag) { FTag = tag; }

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component and everything it owns as being edited in a designer.
    void SetDesigning(bool designing);

    // Called once all stored properties of the root being read have been applied.
    virtual void Loaded();

    // Streaming support: the reader raises csLoading/csReading while it applies values.
    void SetLoading(bool loading);

protected:
    // Frees the owned components, the most recently inserted first.
    void DestroyComponents();

private:
    void Insert(TComponent* c);
    void Remove(TComponent* c);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    String FName;
    std::intptr_t FTag = 0;
    TComponentState FComponentState;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TMemoryStream : public TObject {
public:
    void Clear();
    // Writes at the position, growing the stream; returns the count written.
    std::int64_t Write(const void* buffer, std::int64_t count);
    // Reads from the position; returns the count read (less at the end).
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    std::int64_t Position() const { return FPosition; }
    void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    std::int64_t Size() const { return static_cast<std::int64_t>(FData.size()); }
    void SetSize(std::int64_t size);
    std::uint8_t* Memory() { return FData.data(); }
    const std::uint8_t* Memory() const { return FData.data(); }

private:
    std::vector<std::uint8_t> FData;
    std::int64_t FPosition = 0;
};
