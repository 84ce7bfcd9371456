// VB-style value types: Variant, Currency, Decimal, Date, Dictionary, Collection.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include <unordered_map>

namespace vb {

// VarType codes, as VB's VarType() returns them.
enum VarType : int {
  vbEmpty = 0, vbNull = 1, vbInteger = 2, vbLong = 3, vbSingle = 4, vbDouble = 5,
  vbCurrency = 6, vbDate = 7, vbString = 8, vbObject = 9, vbError = 10, vbBoolean = 11,
  vbVariant = 12, vbDecimal = 14, vbByte = 17, vbArray = 8192
};

// Currency: a 64-bit integer scaled by 10^4.
struct Currency {
  int64_t scaled = 0;
  static Currency fromScaled(int64_t s) { return Currency{s}; }
  static Currency fromDouble(double d);   // halves to even at 4 decimals; error 6 on overflow
  double toDouble() const;  // the nearest double
  std::string toText(char decimalSep = '.') const;  // shortest exact text, no thousands separator
  friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
  friend auto operator<=>(Currency a, Currency b) { return a.scaled <=> b.scaled; }
};
Currency operator+(Currency a, Currency b);  // error 6 on overflow
Currency operator-(Currency a, Currency b);
Currency operator*(Currency a, Currency b);  // halves to even
Currency operator/(Currency a, Currency b);  // error 11 on zero

// Decimal: 96-bit magnitude with a scale of 0..28, as VB's Decimal subtype.
struct Decimal {
  unsigned __int128 magnitude = 0;  // at most 2^96 - 1
  int scale = 0;                    // digits after the point
  bool negative = false;
  static std::optional<Decimal> parse(std::string_view text);  // "." as decimal point; nullopt on bad text
  // Throws VbError 6 when the value is out of Decimal range.
  static Decimal fromText(std::string_view text);
  std::string toText(char decimalSep = '.') const;              // shortest exact text
  double toDouble() const;
  friend bool operator==(const Decimal& a, const Decimal& b);
};

// Date: VB's serial date (days since 1899-12-30, fraction = time of day).
struct Date {
  double serial = 0.0;
  static Date fromParts(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0);
  static Date now();
  void toParts(int& y, int& m, int& d, int& hh, int& mi, int& ss) const;
  bool hasTime() const;
  bool hasDate() const { return static_cast<long long>(serial) != 0; }
  std::string toIso() const;  // "2026-12-12T18:30:00" (date only: "2026-12-12")
  friend bool operator==(Date a, Date b) { return a.serial == b.serial; }
};

class Dictionary;
class Collection;
using DictionaryRef = std::shared_ptr<Dictionary>;
using CollectionRef = std::shared_ptr<Collection>;
using Bytes = std::vector<uint8_t>;

struct Null {
  friend bool operator==(Null, Null) { return true; }
};

class Variant {
 public:
  using Storage = std::variant<std::monostate, Null, bool, int16_t, int32_t, double, Currency,
                               Decimal, Date, std::string, DictionaryRef, CollectionRef, Bytes>;
  Variant() = default;
  Variant(Null n) : v_(n) {}
  Variant(bool b) : v_(b) {}
  Variant(int16_t i) : v_(i) {}
  Variant(int32_t i) : v_(i) {}
  Variant(int64_t i);  // fits Long when it can, else Double (VB has no 64-bit integer subtype here)
  // Other integer types (long long, unsigned, size_t, ...) as Long when they fit, else Double.
  template <class T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                                 !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                                 !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t> &&
                                 !std::is_same_v<T, int16_t> && !std::is_same_v<T, int32_t> &&
                                 !std::is_same_v<T, int64_t>,
                             int> = 0>
  Variant(T i) {
    if constexpr (std::is_signed_v<T>) {
      *this = Variant(static_cast<int64_t>(i));
    } else if (static_cast<unsigned long long>(i) <= 0x7FFFFFFFull) {
      v_ = static_cast<int32_t>(i);
    } else {
      v_ = static_cast<double>(i);
    }
  }
  Variant(double d) : v_(d) {}
  Variant(Currency c) : v_(c) {}
  Variant(Decimal d) : v_(d) {}
  Variant(Date d) : v_(d) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(DictionaryRef d) : v_(std::move(d)) {}
  Variant(CollectionRef c) : v_(std::move(c)) {}
  Variant(Bytes b) : v_(std::move(b)) {}

  static Variant null() { return Variant(Null{}); }

  int varType() const;  // VarType code
  bool isEmpty() const { return v_.index() == 0; }
  bool isNull() const { return v_.index() == 1; }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isNumeric() const;  // VB IsNumeric (strings under Regional too)
  bool isObject() const { return isDictionary() || isCollection(); }
  bool isDictionary() const { return std::holds_alternative<DictionaryRef>(v_); }
  bool isCollection() const { return std::holds_alternative<CollectionRef>(v_); }
  bool isDate() const { return std::holds_alternative<Date>(v_); }

  const Storage& storage() const { return v_; }
  template <class T> const T* get() const { return std::get_if<T>(&v_); }

  // VB conversions. Each raises VbError 13 (type mismatch), 94 (Null) or 6 (overflow) as VB does.
  std::string toString() const;    // CStr under Regional; Empty -> ""; Null -> error 94
  std::string text() const;        // like toString, but Null -> "" (never raises for Null/Empty)
  void appendTo(std::string& out) const;  // toString's text appended to `out`, without a copy
  // Makes it a String of `s`, reusing the text it already holds (a recordset's field per row).
  void assignText(std::string_view s);
  double toDouble() const;         // CDbl
  int16_t toInt() const;           // CInt: halves to even
  int32_t toLong() const;          // CLng: halves to even
  bool toBool() const;             // CBool
  Currency toCurrency() const;     // CCur
  Decimal toDecimal() const;       // CDec
  Date toDate() const;             // CDate (strings read under Regional)
  DictionaryRef toDictionary() const;  // error 13 when not a Dictionary
  CollectionRef toCollection() const;  // error 13 when not a Collection

  friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

 private:
  Storage v_;
};

// VB Val: leading number of a text, "." as the decimal point, stops at the first non-number.
double Val(std::string_view text);
// VB IsNumeric on a text, under Regional.
bool IsNumeric(std::string_view text);
// VB IsDate on a text, under Regional.
bool IsDate(std::string_view text);
// Rounds halves to even, as CInt/CLng/Round do.
double RoundHalfEven(double v, int digits = 0);

// Scripting.Dictionary: insertion order, case-sensitive keys.
class Dictionary {
 public:
  Variant& operator[](const std::string& key);  // a missing key is added as Empty
  const Variant& Item(const std::string& key) const;  // missing -> Empty (not added)
  void Add(const std::string& key, Variant v);  // error 457 when the key exists
  bool Exists(const std::string& key) const;
  void Remove(const std::string& key);          // error 32811 when missing
  void RemoveAll();
  long Count() const { return static_cast<long>(items_.size()); }
  std::vector<std::string> Keys() const;
  std::vector<Variant> Items() const;
  const std::vector<std::pair<std::string, Variant>>& entries() const { return items_; }

 private:
  std::vector<std::pair<std::string, Variant>> items_;
  std::unordered_map<std::string, size_t> index_;
};

// VB Collection: 1-based.
class Collection {
 public:
  void Add(Variant v) { items_.push_back(std::move(v)); }
  Variant& Item(long index);  // 1-based; error 9 outside 1..Count
  const Variant& Item(long index) const;
  void Remove(long index);    // error 9 outside 1..Count
  long Count() const { return static_cast<long>(items_.size()); }
  const std::vector<Variant>& items() const { return items_; }

 private:
  std::vector<Variant> items_;
};

inline DictionaryRef NewDictionary() { return std::make_shared<Dictionary>(); }
inline CollectionRef NewCollection() { return std::make_shared<Collection>(); }

}  // namespace vb
