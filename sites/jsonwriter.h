// A writer for compact, pure-ASCII JSON: no blanks between tokens, keys in the order written,
// and every character outside printable ASCII escaped with upper-case hexadecimal digits.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace Kelmar {

class TJsonWriter {
public:
    explicit TJsonWriter(qsizetype Reserve = 0);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The next value belongs to this key of the open object.
    void Key(QStringView Name);

    void String(QStringView Text);
    void Integer(qint64 Value);
    void Boolean(bool Value);

    // Shorthands for a key followed by its value.
    void KeyString(QStringView Name, QStringView Text) { Key(Name); String(Text); }
    void KeyInteger(QStringView Name, qint64 Value) { Key(Name); Integer(Value); }
    void KeyBoolean(QStringView Name, bool Value) { Key(Name); Boolean(Value); }
    // A value already in the writer's form (written by it before), copied as it is.
    void Raw(QByteArrayView Json);
    // A string value of bytes that need no escaping (printable ASCII without '"' and '\\',
    // such as Base64), copied as they are.
    void KeyAscii(QStringView Name, QByteArrayView Plain);

    const QByteArray &Data() const { return FData; }
    QByteArray TakeData() { return std::move(FData); }

    // A JSON string literal (with its double quotes) in the writer's escaped form.
    static QByteArray Quote(QStringView Text);

private:
    void BeforeValue();
    void AppendEscaped(QStringView Text);

    QByteArray FData;
    // One flag per open container: whether it already holds an element.
    std::vector<bool> FHasElement;
    bool FAfterKey = false;
};

} // namespace Kelmar
