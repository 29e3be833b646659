#include "docs/SafeSvg.h"

#include <QByteArrayList>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace tolvane::docs {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

QByteArray bytesOf(const xmlChar* s) {
    return s ? QByteArray(reinterpret_cast<const char*>(s)) : QByteArray();
}

QByteArray contentOf(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    const QByteArray result = bytesOf(content);
    xmlFree(content);
    return result;
}

// Elements that run, fetch, embed another document or change the picture
// over time: a printed picture needs none of them.
bool forbiddenElement(const QByteArray& name) {
    static const QByteArrayList names{
        "script",       "foreignobject",    "iframe",   "embed", "object",  "audio",
        "video",        "handler",          "listener", "set",   "animate", "animatemotion",
        "animatecolor", "animatetransform", "discard",  "link",  "meta",    "base",
        "include",      "xinclude"};
    return names.contains(name.toLower());
}

// A link the office may follow: a fragment of this picture, or a raster
// picture embedded in the link itself.
bool safeLink(const QByteArray& value) {
    const QByteArray v = value.trimmed().toLower();
    if (v.startsWith('#'))
        return true;
    static const QByteArrayList rasters{"data:image/png", "data:image/jpeg", "data:image/jpg",
                                        "data:image/gif", "data:image/bmp",  "data:image/webp"};
    for (const QByteArray& r : rasters)
        if (v.startsWith(r) && (v.size() == r.size() || v[r.size()] == ';' || v[r.size()] == ','))
            return true;
    return false;
}

// Whether CSS (a style element or attribute, or a presentation attribute)
// names nothing but fragments of this picture. Escapes could spell any
// word, so CSS holding one is refused whole.
bool safeCss(const QByteArray& css) {
    const QByteArray c = css.toLower();
    if (c.contains('\\') || c.contains("@import") || c.contains("@font-face") ||
        c.contains("image-set(") || c.contains("image(") || c.contains("src("))
        return false;
    for (qsizetype at = c.indexOf("url("); at >= 0; at = c.indexOf("url(", at + 4)) {
        qsizetype i = at + 4;
        while (i < c.size() && (c[i] == ' ' || c[i] == '\t' || c[i] == '\n' || c[i] == '\r' ||
                                c[i] == '"' || c[i] == '\''))
            ++i;
        if (i >= c.size() || c[i] != '#')
            return false;
    }
    return true;
}

class Cleaner {
public:
    // False when the picture holds too many elements.
    bool cleanChildren(xmlNode* parent) {
        xmlNode* next = nullptr;
        for (xmlNode* child = parent->children; child; child = next) {
            next = child->next;
            switch (child->type) {
            case XML_ELEMENT_NODE:
                if (++m_elements > kMaxSvgElements)
                    return false;
                if (forbiddenElement(bytesOf(child->name)) ||
                    (bytesOf(child->name).toLower() == "style" && !safeCss(contentOf(child)))) {
                    drop(child);
                    break;
                }
                cleanAttributes(child);
                if (!cleanChildren(child))
                    return false;
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                break;
            default:
                // Entity references, processing instructions (a stylesheet
                // to fetch), comments, inclusions.
                drop(child);
                break;
            }
        }
        return true;
    }

private:
    static void drop(xmlNode* node) {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }

    static void cleanAttributes(xmlNode* element) {
        xmlAttr* next = nullptr;
        for (xmlAttr* attr = element->properties; attr; attr = next) {
            next = attr->next;
            const QByteArray name = bytesOf(attr->name).toLower();
            const QByteArray value = contentOf(reinterpret_cast<xmlNode*>(attr));
            const bool xmlNamespace =
                attr->ns && bytesOf(attr->ns->href) ==
                                QByteArray(reinterpret_cast<const char*>(XML_XML_NAMESPACE));
            bool keep = true;
            if (name.startsWith("on"))
                keep = false; // an event: runs a script
            else if (xmlNamespace && name == "base")
                keep = false; // would make a fragment a link to elsewhere
            else if (name == "href" || name == "src")
                keep = safeLink(value);
            else if (value.toLower().contains("url(") || name == "style")
                keep = safeCss(value);
            if (!keep)
                xmlRemoveProp(attr);
        }
    }

    int m_elements = 0;
};

bool declaresEntities(xmlDoc* doc) {
    for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd)
            continue;
        for (xmlNode* n = dtd->children; n; n = n->next)
            if (n->type == XML_ENTITY_DECL)
                return true;
    }
    return false;
}

Problem refused(const QString& why) {
    return Problem(QStringLiteral("the SVG picture %1").arg(why));
}

} // namespace

bool looksLikeSvg(const QByteArray& head) {
    return head.contains("<svg") || head.contains(":svg");
}

Outcome<QByteArray> cleanSvg(const QByteArray& svg) {
    if (svg.size() > kMaxSvgBytes)
        return refused(QStringLiteral("is too large (%1 MB; at most %2 MB print)")
                           .arg(svg.size() / (1024 * 1024))
                           .arg(kMaxSvgBytes / (1024 * 1024)));
    // Entities are refused before the parser sees them: declared, they can
    // grow a small file a billion times.
    if (svg.contains("<!ENTITY"))
        return refused(QStringLiteral("declares entities (<!ENTITY>), which do not print"));

    xmlInitParser();
    const std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        return refused(QStringLiteral("cannot be read: no memory"));
    // No network, no external DTD, no entity substituted, nothing said on
    // the terminal.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(ctxt.get(), svg.constData(), int(svg.size()), nullptr, nullptr, options));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(ctxt.get());
        QString why = error && error->message ? QString::fromUtf8(error->message).trimmed()
                                              : QStringLiteral("not well-formed");
        if (error && error->line > 0)
            why += QStringLiteral(" (line %1)").arg(error->line);
        return refused(QStringLiteral("is no well-formed XML: %1").arg(why));
    }
    if (declaresEntities(doc.get()))
        return refused(QStringLiteral("declares entities (<!ENTITY>), which do not print"));

    if (xmlDtd* dtd = xmlGetIntSubset(doc.get())) {
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        xmlFreeDtd(dtd);
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || bytesOf(root->name) != "svg")
        return refused(QStringLiteral("has no svg element at its root"));

    Cleaner cleaner;
    // What stands beside the root (comments, processing instructions) goes
    // too.
    if (!cleaner.cleanChildren(reinterpret_cast<xmlNode*>(doc.get())))
        return refused(QStringLiteral("holds more than %1 elements").arg(kMaxSvgElements));

    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
    if (!out)
        return refused(QStringLiteral("cannot be written again: no memory"));
    QByteArray result(reinterpret_cast<const char*>(out), size);
    xmlFree(out);
    return result;
}

} // namespace tolvane::docs
