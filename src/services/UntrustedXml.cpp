/*
 * Builds a juce::XmlElement tree from UTF-8 XML by way of expat's callbacks. parse checks the
 * bytes, creates the parser and hands it to a TreeBuilder, whose run feeds in the whole text with
 * one call. During that call the events push and pop open elements on a stack; a closed element
 * joins its parent's list, and the outermost one becomes the root and stops the parser. A broken
 * limit, a document type declaration or an exception in a handler sets refused, which turns the
 * result into null whatever was built so far.
 */
#include "services/UntrustedXml.h"

#include <expat.h>

namespace UntrustedXml
{
namespace
{
// Collects the tree from the library's events. The children of each open element wait in a
// list of their own and join it when it closes, front first, so that adding a child never
// walks along its siblings.
class TreeBuilder
{
public:
    // The parser keeps a raw pointer to this object, so the builder must stay at one address until
    // XML_Parse returns. The parser still belongs to the caller.
    TreeBuilder (XML_Parser p, const Limits& l) : parser (p), limits (l)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetStartDoctypeDeclHandler (parser, refuseDocumentType);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    std::unique_ptr<juce::XmlElement> run (const char* document, int size)
    {
        const auto status = XML_Parse (parser, document, size, XML_TRUE);
        // Stopping the parser makes XML_Parse report an error even after a complete document, so
        // an abort counts as success once the root has closed.
        const bool finished = status == XML_STATUS_OK || (rootClosed && XML_GetErrorCode (parser) == XML_ERROR_ABORTED);
        return finished && ! refused ? std::move (root) : nullptr;
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // A handler must never let an exception into the library's C code.
    template <typename Step>
    static void guarded (void* user, Step&& step)
    {
        auto& builder = *static_cast<TreeBuilder*> (user);
        try
        {
            // Expat may still deliver events after a stop, such as the end of an empty element
            // whose start was just refused. Letting that one through would make close pop an
            // element that was never pushed.
            if (! builder.refused)
                step (builder);
        }
        catch (...)
        {
            builder.refuse();
        }
    }

    static void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        guarded (user, [&] (TreeBuilder& b) { b.open (name, attributes); });
    }

    static void XMLCALL endElement (void* user, const XML_Char*)
    {
        guarded (user, [] (TreeBuilder& b) { b.close(); });
    }

    static void XMLCALL characterData (void* user, const XML_Char* characters, int length)
    {
        // Expat may split one run of text over several calls, so the pieces are gathered until
        // flushText or endCdata uses them.
        guarded (user, [&] (TreeBuilder& b) { (b.inCdata ? b.cdata : b.text).append (characters, static_cast<std::size_t> (length)); });
    }

    static void XMLCALL startCdata (void* user)
    {
        guarded (user, [] (TreeBuilder& b) {
            // Text before the section is added first, otherwise it would end up behind the section
            // in the child list.
            b.flushText();
            b.inCdata = true;
        });
    }

    // A section becomes a text element of its own, even when empty or blank.
    static void XMLCALL endCdata (void* user)
    {
        guarded (user, [] (TreeBuilder& b) {
            b.addText (b.cdata);
            b.cdata.clear();
            b.inCdata = false;
        });
    }

    static void XMLCALL refuseDocumentType (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (user)->refuse();
    }

    void refuse()
    {
        refused = true;
        // XML_FALSE makes the stop final, not a pause that could be resumed.
        XML_StopParser (parser, XML_FALSE);
    }

    void open (const XML_Char* name, const XML_Char** attributes)
    {
        flushText();
        const auto tagName = juce::String::fromUTF8 (name);
        // The stack holds only the ancestors here: with a maxDepth of 32, level 32 still opens
        // (size 31) and level 33 is refused.
        if (static_cast<int> (stack.size()) >= limits.maxDepth || ! juce::XmlElement::isValidXmlName (tagName))
            return refuse();

        auto element = std::make_unique<juce::XmlElement> (tagName);
        // Names and values alternate up to a closing null, hence the step of two. With a limit of
        // 256, the 257th pair (i = 512) refuses the document.
        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            if (i / 2 >= limits.maxAttributesPerElement)
                return refuse();
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[i])), juce::String::fromUTF8 (attributes[i + 1]));
        }
        stack.push_back ({ std::move (element), {} });
    }

    void close()
    {
        // Trailing text belongs to the closing element, so it is flushed while that element is
        // still on top of the stack.
        flushText();
        auto closing = std::move (stack.back());
        stack.pop_back();
        // Prepending in reverse keeps the document's order: for a, b, c it inserts c, then b, then
        // a. release hands each child over to the element.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        if (! stack.empty())
        {
            stack.back().children.push_back (std::move (closing.element));
            return;
        }
        root = std::move (closing.element);
        rootClosed = true;
        XML_StopParser (parser, XML_FALSE); // what follows the document's element is not read
    }

    // Blank runs between elements are layout, not content.
    void flushText()
    {
        if (! text.empty())
        {
            // A run with any visible character is kept whole, including the blanks around it.
            const auto content = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
            if (content.containsNonWhitespaceChars())
                addText (text);
        }
        // Cleared even when the run was blank, or skipped layout would lead the next text.
        text.clear();
    }

    void addText (const std::string& utf8)
    {
        if (! stack.empty())
            stack.back().children.push_back (std::unique_ptr<juce::XmlElement> (
                juce::XmlElement::createTextElement (juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size())))));
    }

    XML_Parser parser;
    const Limits limits;
    std::vector<OpenElement> stack;
    std::unique_ptr<juce::XmlElement> root;
    std::string text, cdata;
    // None of these flags is reset after a parse, so a builder serves one document.
    bool inCdata = false, rootClosed = false, refused = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* utf8, std::size_t sizeInBytes, const Limits& limits)
{
    auto* text = static_cast<const char*> (utf8);
    if (text == nullptr)
        return nullptr;

    // The mark is removed before the size check, so its three bytes do not count towards maxBytes.
    if (sizeInBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        sizeInBytes -= 3;
    }

    // The order matters: the size is bounded before the text is scanned. maxBytes must itself fit
    // an int, because the size is cast to one from here on.
    if (sizeInBytes == 0 || sizeInBytes > limits.maxBytes || std::find (text, text + sizeInBytes, '\0') != text + sizeInBytes
        || ! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (sizeInBytes)))
        return nullptr;

    try
    {
        // The encoding is fixed: a declaration in the text cannot switch to another.
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
        if (parser == nullptr)
            return nullptr;
        // The temporary builder lives until run has returned, and the parser is freed after it.
        return TreeBuilder (parser.get(), limits).run (text, static_cast<int> (sizeInBytes));
    }
    catch (...)
    {
        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
{
    // The byte count leaves out the terminator, which the check for zero bytes would otherwise
    // refuse.
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}
} // namespace UntrustedXml
