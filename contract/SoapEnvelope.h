#pragma once

#include "platform/Exceptions.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamWriter>

namespace cnm::soap {

inline constexpr QStringView EnvelopeNamespace = u"http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr QStringView SchemaNamespace = u"http://www.w3.org/2001/XMLSchema";
inline constexpr QStringView SchemaInstanceNamespace = u"http://www.w3.org/2001/XMLSchema-instance";

// An element of a received body, as much of it as a contract reads: its text when it is a leaf,
// its xsi:type (namespace resolved) and xsi:nil, and its child elements in order.
struct SoapElement {
    QString namespaceUri;
    QString name;
    QString text;
    QString typeNamespace;
    QString typeName;
    bool nil = false;
    QList<SoapElement> children;

    bool is(QStringView ns, QStringView localName) const {
        return namespaceUri == ns && name == localName;
    }
    // The first child of that name, or null.
    const SoapElement* findChild(QStringView ns, QStringView localName) const;
    // The first child of that name; raises Exception naming the missing element.
    const SoapElement& child(QStringView ns, QStringView localName) const;
    // The text of a leaf child read as an integer; raises Exception when it is not one.
    qint64 integerChild(QStringView ns, QStringView localName) const;
};

// A SOAP Fault received instead of a response; the message is its faultstring.
class SoapFault : public Exception {
public:
    SoapFault(QString faultCode, QString faultString)
        : Exception(std::move(faultString)), code_(std::move(faultCode)) {}
    const QString& faultCode() const { return code_; }

private:
    QString code_;
};

// Writes a SOAP 1.1 envelope (UTF-8) whose body holds one element. The envelope declares the
// prefixes of the SOAP, XML Schema and schema-instance namespaces and of every namespace given
// to the constructor, so that xsi:type values can name their types.
class SoapBodyWriter {
public:
    SoapBodyWriter(QStringView ns, QStringView element, const QList<QStringView>& namespaces);
    SoapBodyWriter(const SoapBodyWriter&) = delete; // the XML writer points into bytes_
    SoapBodyWriter& operator=(const SoapBodyWriter&) = delete;

    void addText(QStringView ns, QStringView name, const QString& value);
    void addInteger(QStringView ns, QStringView name, qint64 value);
    // An array of variants as a sequence of typed items (see BreltContract.h).
    void addVariantArray(QStringView ns, QStringView name, const Variant& array,
                         QStringView itemNamespace);
    void beginElement(QStringView ns, QStringView name);
    void endElement();
    QByteArray finish();

private:
    QByteArray bytes_;
    QXmlStreamWriter xml_;
};

// A whole fault envelope; `code` is "Client" or "Server" (taken in the SOAP namespace).
QByteArray writeSoapFault(QStringView code, const QString& message);

// The first element of the body of a SOAP 1.1 envelope. Raises SoapFault for a fault and
// Exception for a text that is not such an envelope (not XML, a DTD, another root, no body,
// elements nested too deep).
SoapElement readSoapBody(const QByteArray& xml);

} // namespace cnm::soap
