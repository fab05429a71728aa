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
// Values: integers (64-bit, decimal or $hex), floats, strings ('it''s', #13,
// joined with +), identifiers (True, clBlack, bsSingle), sets [a, b] and
// binary data {0A1B}. Properties are applied in the order they are stored; a
// form's data lists them in declaration order. Once everything is read,
// Loaded runs on each component read, the root first.
//
// The reader knows no class of its own: it looks the stored class names up
// among the registered ones (RegisterClassInfo). The library's controls are
// registered at application start-up (vcl/StandardClasses.h).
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
    String Str;                       // Text or Ident
    std::vector<String> Items;        // Set
    std::vector<std::uint8_t> Bytes;  // Binary

    // Conversions used by setters; each raises EReadError on a kind mismatch.
    std::int64_t AsInt() const;
    // An integer within [min, max]; EReadError outside it.
    std::int64_t AsInt(std::int64_t min, std::int64_t max) const;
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
        TSetter Set;         // a plain value
        TSubObject Object;   // or a nested object (Font.Name = ...)
        String ObjectClass;  //   and that object's class name
    };

    String Name;
    String ParentName;
    // Whether an object is of this class (or derived from it).
    std::function<bool(const TPersistent*)> IsInstance;
    std::function<TComponent*(TComponent* owner)> Create;
    std::function<void(TPersistent* container, TComponent* child)> AddChild;
    std::map<String, TProperty> Properties;  // keys in lower case
};

// The object a setter of class T is given. The reader only hands a setter
// objects of its class, which this checks again.
template <typename T>
T* StoredObject(TPersistent* p) {
    T* t = dynamic_cast<T*>(p);
    if (!t) throw EReadError("stored form data: a property of another class");
    return t;
}

// Registration, in the manner of:
//   RegisterClassInfo<TLabel>("TLabel", "TGraphicControl")
//       .Prop("Caption", [](TLabel* l, const TDfmValue& v) { l->SetCaption(v.AsString()); });
template <typename T>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}
    TClassBuilder& Prop(const String& name, std::function<void(T*, const TDfmValue&)> set) {
        FInfo.Properties[Lower(name)].Set = [set](TPersistent* p, const TDfmValue& v, TReader&) {
            set(StoredObject<T>(p), v);
        };
        return *this;
    }
    TClassBuilder& Event(const String& name, std::function<void(T*, const TDfmValue&, TReader&)> set) {
        FInfo.Properties[Lower(name)].Set = [set](TPersistent* p, const TDfmValue& v, TReader& r) {
            set(StoredObject<T>(p), v, r);
        };
        return *this;
    }
    template <typename Sub>
    TClassBuilder& Object(const String& name, const String& subClass, std::function<Sub*(T*)> get) {
        auto& prop = FInfo.Properties[Lower(name)];
        prop.Object = [get](TPersistent* p) -> TPersistent* { return get(StoredObject<T>(p)); };
        prop.ObjectClass = subClass;
        return *this;
    }
    TClassBuilder& Children(std::function<void(T*, TComponent*)> add) {
        FInfo.AddChild = [add](TPersistent* p, TComponent* c) { add(StoredObject<T>(p), c); };
        return *this;
    }

private:
    static String Lower(const String& s) { return LowerName(s); }

    TClassInfo& FInfo;
};

// Registers (or returns the already registered) class; a second registration
// of a name adds properties and takes the new type. Create is set when T can
// be constructed from its owner alone.
TClassInfo& RegisterClassInfo(const String& name, const String& parentName,
                              std::function<bool(const TPersistent*)> isInstance,
                              std::function<TComponent*(TComponent*)> create);
const TClassInfo* FindClassInfo(const String& name);

template <typename T>
TClassBuilder<T> RegisterClassInfo(const String& name, const String& parentName) {
    std::function<TComponent*(TComponent*)> create;
    if constexpr (std::is_constructible_v<T, TComponent*>)
        create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    auto isInstance = [](const TPersistent* p) { return dynamic_cast<const T*>(p) != nullptr; };
    return TClassBuilder<T>(RegisterClassInfo(name, parentName, isInstance, create));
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

// How deep objects may nest in stored form data, the root counting as one,
// added up over the reads under way (a component whose constructor reads
// its own stored data counts from its depth in the outer form).
constexpr int MaxFormNesting = 64;

// Reads stored form data into root, which must be of the class the data
// names (or derived from it). Raises EReadError on malformed data, an
// unknown class or property, a root of another class, an object of a class
// whose stored data is being read (a form inside itself), nesting deeper
// than MaxFormNesting, a number outside the 64-bit range or outside its
// property's range, or an unbound handler. Components read before the error
// stay owned by root.
void ReadComponentRes(TComponent* root, const String& data, const TFormBindings& bindings);
