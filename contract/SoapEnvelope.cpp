/*
 * Builds SOAP 1.1 messages with a streaming writer and reads them back into a tree of elements.
 * The SoapBodyWriter constructor opens the envelope, the body and one operation element; members
 * are then added in sequence and finish closes what is still open. In the other direction
 * readSoapBody parses the whole document, checks the envelope and returns the first body element,
 * or raises SoapFault when that element is a fault. The tree holds its own strings, so it outlives
 * the XML reader.
 */
#include "contract/SoapEnvelope.h"

#include "contract/SoapAnyType.h"

#include <QHash>
#include <QXmlStreamReader>
#include <optional>

namespace cnm::soap {
namespace {

// Deeper than any message of our contracts; stops a hostile document from exhausting the stack.
constexpr int maxDepth = 32;

// The namespace prefixes in scope at each open element, for resolving xsi:type values.
class NamespaceScopes {
public:
    // Each element starts from a copy of the enclosing scope, so an inner declaration hides an
    // outer one of the same prefix until leave drops it. Each enter needs its leave; after an
    // exception the whole parse is abandoned instead.
    void enter(const QXmlStreamNamespaceDeclarations& declarations) {
        QHash<QString, QString> scope =
            scopes_.isEmpty() ? QHash<QString, QString>{} : scopes_.last();
        for (const QXmlStreamNamespaceDeclaration& declaration : declarations)
            scope.insert(declaration.prefix().toString(), declaration.namespaceUri().toString());
        scopes_.append(std::move(scope));
    }
    void leave() { scopes_.removeLast(); }
    // The empty prefix finds the default namespace, if one is declared. An undeclared prefix gives
    // an empty namespace.
    QString resolve(const QString& prefix) const { return scopes_.last().value(prefix); }

private:
    QList<QHash<QString, QString>> scopes_;
};

// Expects the reader to stand on a start tag and returns with it on the matching end tag, which
// lets the loop of the parent call simply read on.
SoapElement readElement(QXmlStreamReader& xml, NamespaceScopes& scopes, int depth) {
    // The root has depth 0, so 33 nested levels pass and the next one raises.
    if (depth > maxDepth)
        throw Exception(QStringLiteral("The SOAP message nests elements too deep"));
    // Entered before xsi:type is resolved, because the type may use a prefix declared on this very
    // element, as writeItem does with "arr".
    scopes.enter(xml.namespaceDeclarations());
    SoapElement element;
    element.namespaceUri = xml.namespaceUri().toString();
    element.name = xml.name().toString();
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString instance = SchemaInstanceNamespace.toString();
    const QStringView nil = attributes.value(instance, QStringLiteral("nil"));
    element.nil = nil == u"true" || nil == u"1";
    const QString type = attributes.value(instance, QStringLiteral("type")).toString().trimmed();
    if (!type.isEmpty()) {
        // "xsd:int" splits into the prefix "xsd" and the name "int"; a name without a colon
        // belongs to the default namespace.
        const qsizetype colon = type.indexOf(u':');
        element.typeName = colon < 0 ? type : type.mid(colon + 1);
        element.typeNamespace = scopes.resolve(colon < 0 ? QString() : type.left(colon));
    }
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            element.children.append(readElement(xml, scopes, depth + 1));
            break;
        case QXmlStreamReader::Characters:
            // Text can arrive in several pieces, hence the appending. Blanks between child
            // elements end up in the text of the parent too.
            element.text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            scopes.leave();
            return element;
        default:
            break;
        }
    }
    // Reached when the input ends or breaks before the end tag, since the end tag returns from
    // inside the loop.
    throw Exception(
        QStringLiteral("The SOAP message is not well-formed XML: %1").arg(xml.errorString()));
}

[[noreturn]] void raiseFault(const SoapElement& fault) {
    // SOAP 1.1 leaves these two members without a namespace, unlike the Fault element around them.
    const SoapElement* code = fault.findChild(u"", u"faultcode");
    const SoapElement* message = fault.findChild(u"", u"faultstring");
    QString text = message ? message->text.trimmed() : QString();
    if (text.isEmpty())
        text = QStringLiteral("The service answered with a SOAP fault without a message");
    throw SoapFault(code ? code->text.trimmed() : QString(), text);
}

} // namespace

// The first match wins when a name occurs twice. The pointer refers into this element's children,
// so it is valid only while they exist unchanged.
const SoapElement* SoapElement::findChild(QStringView ns, QStringView localName) const {
    for (const SoapElement& element : children)
        if (element.is(ns, localName))
            return &element;
    return nullptr;
}

const SoapElement& SoapElement::child(QStringView ns, QStringView localName) const {
    if (const SoapElement* found = findChild(ns, localName))
        return *found;
    throw Exception(
        QStringLiteral("The SOAP element %1 has no member %2").arg(name, localName.toString()));
}

qint64 SoapElement::integerChild(QStringView ns, QStringView localName) const {
    const SoapElement& member = child(ns, localName);
    bool valid = false;
    // Blanks around the number are accepted, but an empty member is not an integer and raises.
    const qint64 value = member.text.trimmed().toLongLong(&valid);
    if (!valid)
        throw Exception(QStringLiteral("The SOAP member %1 is not an integer: \"%2\"")
                            .arg(localName.toString(), member.text.left(40)));
    return value;
}

SoapBodyWriter::SoapBodyWriter(QStringView ns, QStringView element,
                               const QList<QStringView>& namespaces)
    : xml_(&bytes_) {
    xml_.writeStartDocument();
    // Declarations written before a start tag go onto the next element, so these land on Envelope
    // and hold for the whole message. Type values such as "xsd:string" rely on them, since the
    // writer does not declare prefixes that occur inside attribute values.
    xml_.writeNamespace(EnvelopeNamespace.toString(), QStringLiteral("soap"));
    xml_.writeNamespace(SchemaNamespace.toString(), QStringLiteral("xsd"));
    xml_.writeNamespace(SchemaInstanceNamespace.toString(), QStringLiteral("xsi"));
    int prefix = 0;
    // Prefixes are numbered in list order: two namespaces become ns0 and ns1.
    for (QStringView declared : namespaces)
        xml_.writeNamespace(declared.toString(), QStringLiteral("ns%1").arg(prefix++));
    xml_.writeStartElement(EnvelopeNamespace.toString(), QStringLiteral("Envelope"));
    xml_.writeStartElement(EnvelopeNamespace.toString(), QStringLiteral("Body"));
    beginElement(ns, element);
}

void SoapBodyWriter::addText(QStringView ns, QStringView name, const QString& value) {
    xml_.writeTextElement(ns.toString(), name.toString(), value);
}

void SoapBodyWriter::addInteger(QStringView ns, QStringView name, qint64 value) {
    addText(ns, name, QString::number(value));
}

void SoapBodyWriter::addVariantArray(QStringView ns, QStringView name, const Variant& array,
                                     QStringView itemNamespace) {
    beginElement(ns, name);
    writeAnyTypeItems(xml_, array, itemNamespace);
    endElement();
}

void SoapBodyWriter::beginElement(QStringView ns, QStringView name) {
    xml_.writeStartElement(ns.toString(), name.toString());
}

void SoapBodyWriter::endElement() {
    xml_.writeEndElement();
}

// Must be the last call on the writer, as it ends the document.
QByteArray SoapBodyWriter::finish() {
    xml_.writeEndDocument(); // closes the body element, Body and Envelope
    return bytes_;
}

QByteArray writeSoapFault(QStringView code, const QString& message) {
    // The fault takes the place of the operation element. The "soap:" inside the code's text
    // resolves because the constructor binds that prefix to the envelope namespace; a code of
    // "Client" travels as "soap:Client".
    SoapBodyWriter writer(EnvelopeNamespace, u"Fault", {});
    writer.addText(u"", u"faultcode", QStringLiteral("soap:") + code.toString());
    writer.addText(u"", u"faultstring", message);
    return writer.finish();
}

SoapElement readSoapBody(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    NamespaceScopes scopes;
    std::optional<SoapElement> envelope;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // A document type stands before the root element, so it is met in this loop and refused
        // before an element is read, which keeps its entity declarations out of the message.
        case QXmlStreamReader::DTD:
            throw Exception(QStringLiteral("A SOAP message may not carry a document type"));
        case QXmlStreamReader::StartElement:
            envelope = readElement(xml, scopes, 0);
            break;
        default:
            break;
        }
        if (envelope)
            break;
    }
    // Reading to the end lets the reader report trailing content, such as a second root element,
    // as an error for the test below.
    while (!xml.atEnd()) // nothing but comments and blanks may follow the envelope
        xml.readNext();
    if (xml.hasError() || !envelope)
        throw Exception(
            QStringLiteral("The SOAP message is not well-formed XML: %1")
                .arg(xml.hasError() ? xml.errorString() : QStringLiteral("no element")));
    if (!envelope->is(EnvelopeNamespace, u"Envelope"))
        throw Exception(QStringLiteral("The message is not a SOAP 1.1 envelope (root element %1)")
                            .arg(envelope->name));
    // Only the Body is looked up, so a Header in the envelope is ignored.
    const SoapElement& body = envelope->child(EnvelopeNamespace, u"Body");
    if (body.children.isEmpty())
        throw Exception(QStringLiteral("The SOAP body is empty"));
    // Further elements in the body are ignored. The result is returned as a copy, because this
    // reference points into the local envelope.
    const SoapElement& first = body.children.first();
    if (first.is(EnvelopeNamespace, u"Fault"))
        raiseFault(first);
    return first;
}

} // namespace cnm::soap
