// Stored form data: a text description of a form, its components and their
// property values, read back through the same setters a program calls.
//
//   object MyForm: TMyForm
//     Caption = 'Hello'
//     Font.Style = [fsBold]
//     object Label1: TLabel
//       Left = 8
//     end
//   end
//
// Values: integers, floats, strings ('it''s', #13, joined with +),
// identifiers (True, clBlack, bsSingle), sets [a, b] and binary data {0A1B}.
// Properties are applied in the order they are stored; a form's data lists
// them in declaration order. Once everything is read, Loaded runs on each
// component read, the root first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "vcl/Classes.h"

struct TDfmValue {
    enum class TKind { Integer, Float, Text, Ident, Set, Binary };
    TKind Kind = TKind::Integer;
    std::int64_t Int = 0;
    long double Float = 0;
    String Str;                      // Text or Ident
    std::vector<String> Items;       // Set
    std::vector<std::uint8_t> Bytes; // Binary

    // Conversions used by setters; each raises EReadError on a kind mismatch.
    std::int64_t AsInt() const;
    bool AsBool() const;
    const String& AsString() const;
    const String& AsIdent() const;
};

class EReadError : public Exception {
public:
    using Exception::Exception;
};

class TReader;

// Names of classes, properties and handlers compare without regard to case.
String LowerName(String s);

// What a class offers the reader: how to make one, how to set each property,
// and how to adopt a component stored inside it.
struct TClassInfo {
    using TSetter = std::function<void(TPersistent* self, const TDfmValue& value, TReader& reader)>;
    using TSubObject = std::function<TPersistent*(TPersistent* self)>;
    struct TProperty {
        TSetter Set;           // a plain value
        TSubObject Object;     // or a nested object (Font.Name = ...)
        String ObjectClass;    //   and that object's class name
    };

    String Name;
    String ParentName;
    std::function<TComponent*(TComponent* owner)> Create;
    std::function<void(TPersistent* container, TComponent* child)> AddChild;
    std::map<String, TProperty> Properties;  // keys in lower case
};

// Registration, in the manner of:
//   RegisterClassInfo<TLabel>("TLabel", "TGraphicControl")
//       .Prop("Caption", [](TLabel* l, const TDfmValue& v) { l->SetCaption(v.AsString()); });
template <typename T>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}
    TClassBuilder& Prop(const String& name, std::function<void(T*, const TDfmValue&)> set) {
        FInfo.Properties[Lower(name)].Set = [set](TPersistent* p, const TDfmValue& v, TReader&) {
            set(static_cast<T*>(p), v);
        };
        return *this;
    }
    TClassBuilder& Event(const String& name, std::function<void(T*, const TDfmValue&, TReader&)> set) {
        FInfo.Properties[Lower(name)].Set = [set](TPersistent* p, const TDfmValue& v, TReader& r) {
            set(static_cast<T*>(p), v, r);
        };
        return *this;
    }
    template <typename Sub>
    TClassBuilder& Object(const String& name, const String& subClass, std::function<Sub*(T*)> get) {
        auto& prop = FInfo.Properties[Lower(name)];
        prop.Object = [get](TPersistent* p) -> TPersistent* { return get(static_cast<T*>(p)); };
        prop.ObjectClass = subClass;
        return *this;
    }
    TClassBuilder& Children(std::function<void(T*, TComponent*)> add) {
        FInfo.AddChild = [add](TPersistent* p, TComponent* c) { add(static_cast<T*>(p), c); };
        return *this;
    }
private:
    static String Lower(const String& s) { return LowerName(s); }

    TClassInfo& FInfo;
};

// Registers (or returns the already registered) class. Create is set when T
// can be constructed from its owner alone.
TClassInfo& RegisterClassInfo(const String& name, const String& parentName,
                              std::function<TComponent*(TComponent*)> create);
const TClassInfo* FindClassInfo(const String& name);

template <typename T>
TClassBuilder<T> RegisterClassInfo(const String& name, const String& parentName) {
    std::function<TComponent*(TComponent*)> create;
    if constexpr (std::is_constructible_v<T, TComponent*>)
        create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    return TClassBuilder<T>(RegisterClassInfo(name, parentName, create));
}

// What a form publishes to its stored data: its component fields and its
// event handlers, found by name.
class TFormBindings {
public:
    template <typename T>
    void Field(const String& name, T*& field) {
        FFields[LowerName(name)] = [&field](TComponent* c) {
            field = dynamic_cast<T*>(c);
            if (!field) throw EReadError("field of the wrong class");
        };
    }
    void Method(const String& name, TNotifyEvent handler);
    void Method(const String& name, TKeyPressEvent handler);
    void Method(const String& name, TMouseEvent handler);

    void BindField(const String& name, TComponent* c) const;
    TNotifyEvent NotifyMethod(const String& name) const;
    TKeyPressEvent KeyPressMethod(const String& name) const;
    TMouseEvent MouseMethod(const String& name) const;

private:
    std::map<String, std::function<void(TComponent*)>> FFields;
    std::map<String, TNotifyEvent> FNotify;
    std::map<String, TKeyPressEvent> FKeyPress;
    std::map<String, TMouseEvent> FMouse;
};

class TReader {
public:
    TReader(TComponent* root, const TFormBindings& bindings) : FRoot(root), FBindings(bindings) {}
    TComponent* Root() const { return FRoot; }
    const TFormBindings& Bindings() const { return FBindings; }
    // A reference to a component that may be stored further down: resolved
    // once the whole form is read, before Loaded.
    template <typename T>
    void Reference(const String& name, std::function<void(T*)> set) {
        FFixups.push_back([this, name, set] {
            T* c = dynamic_cast<T*>(FRoot->FindComponent(name));
            if (!c) throw EReadError("stored form data: no component " + name);
            set(c);
        });
    }
    void ResolveReferences() {
        for (auto& f : FFixups) f();
        FFixups.clear();
    }

private:
    TComponent* FRoot;
    const TFormBindings& FBindings;
    std::vector<std::function<void()>> FFixups;
};

// Reads stored form data into root, which must be of the class the data
// names (or derived from it). Raises EReadError on malformed data, an
// unknown class or property, or an unbound handler.
void ReadComponentRes(TComponent* root, const String& data, const TFormBindings& bindings);

// Makes sure the library's own classes are registered.
void RegisterStandardClasses();
