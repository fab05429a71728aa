/*
 * Reads a form stored as text into live components. TLexer cuts the text into tokens and holds one
 * ahead; TFormReader follows the nesting of the objects, creates the children through the class
 * registry and passes values to setters found by property name in the class or its ancestors.
 * Event handlers and form fields come from the caller's TFormBindings. References between
 * components wait until the whole text is read, and Loaded runs after that. The classes must be
 * registered before a read starts, and malformed data ends it with an EReadError.
 */
#include "vcl/Streaming.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

// Names are compared without regard to case by lowering both sides. The cast to unsigned char is
// needed because std::tolower is undefined for negative values, which a plain char above 127 can
// have.
String LowerName(String s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

namespace {

String Lower(const String& s) { return LowerName(s); }

// A local static exists from its first use, even if a class is registered during static
// initialisation. A std::map does not move its entries when others are added, so the pointers
// FindClassInfo hands out stay valid.
std::map<String, TClassInfo>& Registry() {
    static std::map<String, TClassInfo> classes;
    return classes;
}

// ---- tokens ---------------------------------------------------------------

struct TToken {
    // Kind tells which of the fields below holds the value. End is the default, so a fresh token
    // already means the end of the text.
    enum class TKind { End, Ident, Integer, Float, Text, Symbol, Binary };
    TKind Kind = TKind::End;
    String Text;
    std::int64_t Int = 0;
    long double Float = 0;
    std::vector<std::uint8_t> Bytes;
    int Line = 1;
};

class TLexer {
public:
    // Reads the first token at once, so that Peek has something to show. A text that starts with a
    // malformed token therefore throws from the constructor.
    explicit TLexer(const String& s) : FText(s) { Next(); }
    const TToken& Peek() const { return FTok; }
    TToken Take() {
        // Copied before Next overwrites FTok. A reference obtained from Peek shows the following
        // token after this call.
        TToken t = FTok;
        Next();
        return t;
    }
    [[noreturn]] void Fail(const String& what) const {
        throw EReadError("stored form data, line " + std::to_string(FTok.Line) + ": " + what);
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // A comment is skipped up to its line break but not past it, so the break comes round
            // here and is counted once.
            if (c == '\n') ++FLine;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
            } else {
                break;
            }
        }
    }

    void Next() {
        SkipBlanks();
        FTok = TToken{};
        // Set before the token is read, so that Fail, called from one of the readers below, names
        // the line the token starts on.
        FTok.Line = FLine;
        if (FPos >= FText.size()) return;
        const char c = FText[FPos];
        // Dots count as part of a name: Font.Style is one token, and ReadProperty splits it later.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t b = FPos;
            while (FPos < FText.size() &&
                   (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' || FText[FPos] == '.'))
                ++FPos;
            FTok.Kind = TToken::TKind::Ident;
            FTok.Text = FText.substr(b, FPos - b);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$') {
            ReadNumber();
        } else if (c == '\'' || c == '#') {
            ReadText();
        } else if (c == '{') {
            ReadBinary();
        } else {
            FTok.Kind = TToken::TKind::Symbol;
            FTok.Text = String(1, c);
            ++FPos;
        }
    }

    // Integers are 64-bit: a value outside that range is an error, never a
    // wrapped or capped one.
    void ReadNumber() {
        std::size_t b = FPos;
        bool negative = false;
        if (FText[FPos] == '-') {
            negative = true;
            ++FPos;
        }
        if (FPos < FText.size() && FText[FPos] == '$') {
            ++FPos;
            std::size_t h = FPos;
            while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
            if (h == FPos) Fail("hexadecimal digits expected");
            SetInteger(negative, h, 16);
            return;
        }
        bool isFloat = false;
        while (FPos < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.' ||
                                       FText[FPos] == 'e' || FText[FPos] == 'E')) {
            if (!std::isdigit(static_cast<unsigned char>(FText[FPos]))) isFloat = true;
            ++FPos;
        }
        // Reached with nothing read when a minus stands alone, since the other ways in start with
        // a digit or have returned.
        if (FPos == b + (negative ? 1 : 0)) Fail("number expected");
        if (!isFloat) {
            SetInteger(negative, b + (negative ? 1 : 0), 10);
            return;
        }
        const String s = FText.substr(b, FPos - b);
        char* end = nullptr;
        FTok.Kind = TToken::TKind::Float;
        FTok.Float = std::strtold(s.c_str(), &end);
        // The loop above gathers digits, dots and e's in any arrangement. For 1.2.3 strtold stops
        // after 1.2, so end falls short of the string's end and the number is refused.
        if (end != s.c_str() + s.size()) Fail("malformed number " + s);
        // A number too large for long double comes back from strtold as infinity.
        if (!std::isfinite(FTok.Float)) Fail("number out of range " + s);
    }

    // The digits from first to the position, in the given base.
    void SetInteger(bool negative, std::size_t first, unsigned base) {
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        std::uint64_t v = 0;
        for (std::size_t i = first; i < FPos; ++i) {
            const unsigned char c = static_cast<unsigned char>(FText[i]);
            const unsigned d = std::isdigit(c) ? c - '0' : static_cast<unsigned>(std::tolower(c) - 'a' + 10);
            // Tested before multiplying, as v * base + d could wrap. For 9223372036854775808 the
            // last step has v = 922337203685477580 and d = 8: without a minus (limit - 8) / 10 is
            // 922337203685477579, so it fails; with one the limit is higher by 1, the quotient
            // equals v and the number passes.
            if (v > (limit - d) / base) Fail("number out of range");
            v = v * base + d;
        }
        FTok.Kind = TToken::TKind::Integer;
        // -2^63 has no positive counterpart: negate in unsigned arithmetic.
        FTok.Int = negative ? static_cast<std::int64_t>(~v + 1) : static_cast<std::int64_t>(v);
    }

    // 'text', doubled quotes inside, #nn character codes, in any sequence.
    void ReadText() {
        FTok.Kind = TToken::TKind::Text;
        // Pieces that touch form one text: 'It''s'#13'x' gives It's, the byte 13 and x.
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '#') {
                ++FPos;
                std::size_t b = FPos;
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
                if (b == FPos) Fail("character code expected");
                // For too many digits strtol returns the largest long, which the range check then
                // refuses. A code stands for one byte, hence the limit of 255.
                const long code = std::strtol(FText.substr(b, FPos - b).c_str(), nullptr, 10);
                if (code < 0 || code > 255) Fail("character code out of range");
                FTok.Text += static_cast<char>(code);
                continue;
            }
            ++FPos;
            for (;;) {
                // A quoted piece has to end on its own line. Longer texts are written as several
                // pieces joined by +, which ReadValue puts together.
                if (FPos >= FText.size() || FText[FPos] == '\n') Fail("unterminated text");
                if (FText[FPos] == '\'') {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        FTok.Text += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                FTok.Text += FText[FPos++];
            }
        }
    }

    void ReadBinary() {
        ++FPos;
        FTok.Kind = TToken::TKind::Binary;
        // Holds the first digit of a byte until the second arrives, -1 when none is waiting. For
        // 1F it becomes 1, then 1 * 16 + 15 = 31 is stored. Blanks and line breaks may stand
        // anywhere between digits, and {} gives no bytes.
        int half = -1;
        for (;;) {
            if (FPos >= FText.size()) Fail("unterminated binary data");
            const char c = FText[FPos++];
            if (c == '}') break;
            // SkipBlanks does not see the breaks inside the braces, so they are counted here to
            // keep later line numbers right.
            if (c == '\n') ++FLine;
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("hexadecimal digit expected");
            const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            if (half < 0) {
                half = d;
            } else {
                FTok.Bytes.push_back(static_cast<std::uint8_t>(half * 16 + d));
                half = -1;
            }
        }
        if (half >= 0) Fail("odd number of hexadecimal digits");
    }

    // A reference, not a copy: the text must outlive the lexer.
    const String& FText;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FTok;
};

// ---- reading --------------------------------------------------------------

const TClassInfo::TProperty* FindProperty(const TClassInfo* info, const String& name) {
    const String key = Lower(name);
    // Goes from the class up through its ancestors, and the nearest entry wins, so a class can
    // replace a property of its parent. A null info finds nothing, which ReadProperty reports as
    // an unknown property.
    for (; info; info = FindClassInfo(info->ParentName)) {
        auto it = info->Properties.find(key);
        if (it != info->Properties.end()) return &it->second;
    }
    return nullptr;
}

// The nearest class that can take children: for TForm, which has no adder of its own, that is
// TWinControl. Null means the container lists no children.
const TClassInfo* FindAdder(const TClassInfo* info) {
    for (; info; info = FindClassInfo(info->ParentName))
        if (info->AddChild) return info;
    return nullptr;
}

// The classes whose stored data is being read, and how deep the objects
// being read nest, over all the reads under way: a component made while a
// form is read may read stored data of its own from its constructor. Forms
// are read on the one user-interface thread.
struct TReadsUnderWay {
    std::vector<const TClassInfo*> Classes;
    int Depth = 0;
};

TReadsUnderWay& UnderWay() {
    static TReadsUnderWay reads;
    return reads;
}

// One more level of nesting while it lives.
class TNestingLevel {
public:
    explicit TNestingLevel(const TLexer& lex) {
        // Checked before counting: a constructor that throws gets no destructor call, so the depth
        // must still be unchanged at that point. The root takes up one level itself.
        if (UnderWay().Depth >= MaxFormNesting)
            lex.Fail("objects nested deeper than " + std::to_string(MaxFormNesting) + " levels");
        ++UnderWay().Depth;
    }
    ~TNestingLevel() { --UnderWay().Depth; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;
};

// The root's class is being read while it lives.
class TClassBeingRead {
public:
    // The entry is removed when the object goes out of scope, also when an exception ends the
    // read. Reads nest strictly, so the last entry is the one this object added.
    explicit TClassBeingRead(const TClassInfo* info) { UnderWay().Classes.push_back(info); }
    ~TClassBeingRead() { UnderWay().Classes.pop_back(); }
    TClassBeingRead(const TClassBeingRead&) = delete;
    TClassBeingRead& operator=(const TClassBeingRead&) = delete;
};

// Comparing pointers is enough, because the registry keeps one entry per lowered class name.
bool BeingRead(const TClassInfo* info) {
    const auto& classes = UnderWay().Classes;
    return std::find(classes.begin(), classes.end(), info) != classes.end();
}

class TFormReader {
public:
    TFormReader(TLexer& lex, TReader& reader) : FLex(lex), FReader(reader) {}

    void ReadRoot() {
        ExpectIdent("object");
        FLex.Take();  // the root's name: the form keeps the name its program gives it
        ExpectSymbol(":");
        const String cls = FLex.Take().Text;
        const TClassInfo* info = FindClassInfo(cls);
        if (!info) FLex.Fail("unknown class " + cls);
        // The root exists already and is supplied by the caller; the data fills it, and just the
        // objects inside it are created.
        TComponent* root = FReader.Root();
        // The setters take the object for one of the class named.
        if (!info->IsInstance || !info->IsInstance(root)) FLex.Fail("the form read into is not a " + cls);
        const TNestingLevel level(FLex);
        // Both guards are named locals so that they live through ReadBody and the steps after it;
        // an unnamed temporary would end with its own statement.
        const TClassBeingRead reading(info);
        FLoaded.push_back(root);
        root->SetLoading(true);
        ReadBody(root, info);
        if (FLex.Peek().Kind != TToken::TKind::End) FLex.Fail("text after the end of the form");
        // Needs the complete form, since a name may refer to a component that stands later in the
        // data. Loaded comes after it, so components find their references set; the root's runs
        // first, then the children's in stored order.
        FReader.ResolveReferences();
        for (TComponent* c : FLoaded) c->Loaded();
    }

private:
    void ReadBody(TPersistent* self, const TClassInfo* info) {
        for (;;) {
            // Refers to the lexer's current token, so its text is used before anything is taken.
            const TToken& t = FLex.Peek();
            if (t.Kind != TToken::TKind::Ident) FLex.Fail("property, object or end expected");
            if (Lower(t.Text) == "end") {
                FLex.Take();
                return;
            }
            if (Lower(t.Text) == "object") {
                ReadChild(self, info);
            } else {
                ReadProperty(self, info);
            }
        }
    }

    void ReadChild(TPersistent* container, const TClassInfo* containerInfo) {
        FLex.Take();
        const String name = TakeIdent();
        ExpectSymbol(":");
        const String cls = TakeIdent();
        const TClassInfo* info = FindClassInfo(cls);
        // A class registered without a Create function is known but cannot stand as an object in a
        // form.
        if (!info || !info->Create) FLex.Fail("unknown class " + cls);
        // Its constructor would read the same data again, without end.
        if (BeingRead(info)) FLex.Fail(cls + " inside its own stored data");
        const TNestingLevel level(FLex);
        // The form read into is passed as owner even for a child nested deep inside other
        // containers; the container is linked separately by its adder below.
        TComponent* child = info->Create(FReader.Root());
        child->SetName(name);
        child->SetLoading(true);
        FLoaded.push_back(child);
        // The name, the program's field and the container are in place before the body is read, so
        // the child's setters already run on an attached component. A child whose container has no
        // adder is still read, just not listed.
        FReader.Bindings().BindField(name, child);
        if (const TClassInfo* adder = FindAdder(containerInfo)) adder->AddChild(container, child);
        ReadBody(child, info);
    }

    void ReadProperty(TPersistent* self, const TClassInfo* info) {
        // Kept now because reading the value moves the lexer on, and the error below would
        // otherwise name a later line.
        const int line = FLex.Peek().Line;
        const String path = TakeIdent();
        ExpectSymbol("=");
        const TDfmValue value = ReadValue();
        // Font.Style: walk the nested objects, then set the last name.
        TPersistent* target = self;
        const TClassInfo* targetInfo = info;
        std::size_t start = 0;
        // For Font.Style the first round finds Font, steps to the font object and its class, and
        // sets start to 5. The second finds no further dot and calls the setter of Style. A plain
        // name is done in one round.
        for (;;) {
            const std::size_t dot = path.find('.', start);
            const String part = path.substr(start, dot == String::npos ? String::npos : dot - start);
            const TClassInfo::TProperty* prop = FindProperty(targetInfo, part);
            if (!prop)
                throw EReadError("stored form data, line " + std::to_string(line) + ": unknown property " + path);
            if (dot == String::npos) {
                if (!prop->Set) throw EReadError("stored form data: " + path + " is not a value");
                prop->Set(target, value, FReader);
                return;
            }
            if (!prop->Object) throw EReadError("stored form data: " + part + " is not an object");
            target = prop->Object(target);
            targetInfo = FindClassInfo(prop->ObjectClass);
            start = dot + 1;
        }
    }

    TDfmValue ReadValue() {
        TDfmValue v;
        TToken t = FLex.Take();
        switch (t.Kind) {
            case TToken::TKind::Integer:
                v.Kind = TDfmValue::TKind::Integer;
                v.Int = t.Int;
                break;
            case TToken::TKind::Float:
                v.Kind = TDfmValue::TKind::Float;
                v.Float = t.Float;
                break;
            case TToken::TKind::Text:
                v.Kind = TDfmValue::TKind::Text;
                v.Str = t.Text;
                // Joins pieces written as 'one' + 'two', which may stand on separate lines.
                while (FLex.Peek().Kind == TToken::TKind::Symbol && FLex.Peek().Text == "+") {
                    FLex.Take();
                    TToken more = FLex.Take();
                    if (more.Kind != TToken::TKind::Text) FLex.Fail("text expected after +");
                    v.Str += more.Text;
                }
                break;
            case TToken::TKind::Ident:
                v.Kind = TDfmValue::TKind::Ident;
                v.Str = t.Text;
                break;
            case TToken::TKind::Binary:
                v.Kind = TDfmValue::TKind::Binary;
                v.Bytes = std::move(t.Bytes);
                break;
            case TToken::TKind::Symbol:
                if (t.Text != "[") FLex.Fail("value expected");
                v.Kind = TDfmValue::TKind::Set;
                // Commas between names are optional, and [] gives an empty set. If the text ends
                // before the bracket, TakeIdent fails, so the loop cannot run on.
                while (!(FLex.Peek().Kind == TToken::TKind::Symbol && FLex.Peek().Text == "]")) {
                    v.Items.push_back(TakeIdent());
                    if (FLex.Peek().Kind == TToken::TKind::Symbol && FLex.Peek().Text == ",") FLex.Take();
                }
                FLex.Take();
                break;
            case TToken::TKind::End:
                FLex.Fail("value expected");
        }
        return v;
    }

    String TakeIdent() {
        if (FLex.Peek().Kind != TToken::TKind::Ident) FLex.Fail("name expected");
        return FLex.Take().Text;
    }
    void ExpectIdent(const char* word) {
        // The token is lowered but word is not, so word has to be given in lower case.
        if (FLex.Peek().Kind != TToken::TKind::Ident || Lower(FLex.Peek().Text) != word)
            FLex.Fail(String("'") + word + "' expected");
        FLex.Take();
    }
    void ExpectSymbol(const char* sym) {
        if (FLex.Peek().Kind != TToken::TKind::Symbol || FLex.Peek().Text != sym)
            FLex.Fail(String("'") + sym + "' expected");
        FLex.Take();
    }

    TLexer& FLex;
    TReader& FReader;
    std::vector<TComponent*> FLoaded;
};

}  // namespace

std::int64_t TDfmValue::AsInt() const {
    // Nothing is converted: 1.0 is a Float and is refused where an integer belongs.
    if (Kind != TKind::Integer) throw EReadError("stored form data: integer expected");
    return Int;
}

// Both bounds are allowed values. A number outside them is an error and is not moved to the
// nearest bound.
std::int64_t TDfmValue::AsInt(std::int64_t min, std::int64_t max) const {
    const std::int64_t v = AsInt();
    if (v < min || v > max)
        throw EReadError("stored form data: " + std::to_string(v) + " is outside " + std::to_string(min) + " to " +
                         std::to_string(max));
    return v;
}

bool TDfmValue::AsBool() const {
    if (Kind == TKind::Ident) {
        if (Lower(Str) == "true") return true;
        if (Lower(Str) == "false") return false;
    }
    throw EReadError("stored form data: True or False expected");
}

const String& TDfmValue::AsString() const {
    if (Kind != TKind::Text) throw EReadError("stored form data: text expected");
    return Str;
}

const String& TDfmValue::AsIdent() const {
    if (Kind != TKind::Ident) throw EReadError("stored form data: name expected");
    return Str;
}

TClassInfo& RegisterClassInfo(const String& name, const String& parentName,
                              std::function<bool(const TPersistent*)> isInstance,
                              std::function<TComponent*(TComponent*)> create) {
    // Registering a name again reuses its entry, so the properties collected earlier remain. The
    // returned reference lets the caller add more to it.
    TClassInfo& info = Registry()[Lower(name)];
    info.Name = name;
    info.ParentName = parentName;
    info.IsInstance = std::move(isInstance);
    // An empty function leaves an earlier Create in place.
    if (create) info.Create = std::move(create);
    return info;
}

const TClassInfo* FindClassInfo(const String& name) {
    // The end of the parent chain: root classes are registered with an empty parent name, and this
    // null stops the loops that climb it.
    if (name.empty()) return nullptr;
    auto it = Registry().find(Lower(name));
    return it == Registry().end() ? nullptr : &it->second;
}

// Handlers are kept in one table per signature, under lowered names. A second handler of the same
// kind and name replaces the first.
void TFormBindings::Method(const String& name, TNotifyEvent handler) { FNotify[Lower(name)] = std::move(handler); }
void TFormBindings::Method(const String& name, TKeyPressEvent handler) { FKeyPress[Lower(name)] = std::move(handler); }
void TFormBindings::Method(const String& name, TMouseEvent handler) { FMouse[Lower(name)] = std::move(handler); }

void TFormBindings::BindField(const String& name, TComponent* c) const {
    auto it = FFields.find(Lower(name));
    // A component without a matching field is normal and passed over, unlike a missing event
    // handler, which FindMethod reports as an error.
    if (it != FFields.end()) it->second(c);
}

namespace {
template <typename M>
typename M::mapped_type FindMethod(const M& map, const String& name) {
    auto it = map.find(Lower(name));
    if (it == map.end()) throw EReadError("stored form data: no handler " + name);
    return it->second;
}
}  // namespace

TNotifyEvent TFormBindings::NotifyMethod(const String& name) const { return FindMethod(FNotify, name); }
TKeyPressEvent TFormBindings::KeyPressMethod(const String& name) const { return FindMethod(FKeyPress, name); }
TMouseEvent TFormBindings::MouseMethod(const String& name) const { return FindMethod(FMouse, name); }

void ReadComponentRes(TComponent* root, const String& data, const TFormBindings& bindings) {
    // The lexer, the reader and the form reader refer to each other and to the caller's text and
    // bindings, and are used up within this call. The root must be of the class the data names, or
    // ReadRoot refuses it before setting anything.
    TLexer lex(data);
    TReader reader(root, bindings);
    TFormReader(lex, reader).ReadRoot();
}
