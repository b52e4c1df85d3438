/*
 * Checks the list of pages the program may hand to the browser. The first test puts addresses
 * directly to Links::allowed. The second goes through Links::open with OpenedUrls registered as
 * Qt's URL handler, so nothing really opens and whatever gets through is recorded. The last one
 * gathers the pages the program links to and holds them against the same list, so changing a link
 * without the list fails here.
 */
#include "model/image_provider.h"
#include "model/service_issue.h"
#include "platform/links.h"

#include <QDesktopServices>
#include <QObject>
#include <gtest/gtest.h>

// Takes the addresses the desktop would be asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by its name, given as a string on registration. It must stay a
    // slot with a single QUrl parameter, and renaming it would not be caught at compile time.
    void open(const QUrl& url) { opened << url; }
};

namespace {

TEST(LinksTest, OnlyTheFixedServicePagesOpen) {
    // The dot-segment rows begin like the permitted wiki pages, so comparing the start of the raw
    // text would let them pass. Resolved, "wiki/../../../someone" becomes "/someone", and the
    // %2e%2e form climbs two levels to "/AUTOMATIC1111/x".
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://platform.openai.com/api-keys", true},
        {"https://aistudio.google.com/app/apikey", true},
        {"https://ai.google.dev/gemini-api/docs/models/gemini-3-pro-image#pricing", true},
        {"https://github.com/AUTOMATIC1111/stable-diffusion-webui/wiki/API", true},
        // Another scheme, or a look-alike host.
        {"http://platform.openai.com/api-keys", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://platform.openai.com.example.net/api-keys", false},
        {"https://evil.example/platform.openai.com", false},
        // Credentials or another port change where the browser goes.
        {"https://user@platform.openai.com/api-keys", false},
        {"https://platform.openai.com:8443/api-keys", false},
        // The code host only for the one project's pages, also after dot-segments.
        {"https://github.com/someone/else", false},
        {"https://github.com/AUTOMATIC1111/stable-diffusion-webui/wiki/../../../someone", false},
        {"https://github.com/AUTOMATIC1111/stable-diffusion-webui/wiki/%2e%2e/%2e%2e/x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Links::allowed(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

// Through open(), whatever reaches it: the desktop sees only the fixed pages.
TEST(LinksTest, OpenPassesOnlyTheFixedPagesToTheDesktop) {
    // http and file are included although no page with them may open: without a handler, one that
    // slipped through would reach the real desktop and go unrecorded here.
    const char* schemes[] = {"https", "http", "file"};
    OpenedUrls desktop;
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://platform.openai.com/api-keys", true},
        {"https://github.com/AUTOMATIC1111/stable-diffusion-webui/wiki/API", true},
        {"https://evil.example/api-keys", false},
        {"https://github.com/someone/else", false},
        {"http://platform.openai.com/api-keys", false},
        {"http://127.0.0.1:7860/sdapi/v1/img2img", false},
        {"file:///etc/passwd", false},
        {"file:///home/user/.local/share/Brisel/Brisel.json", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        // Emptied for each row, or a page opened earlier would count against a later refusal.
        desktop.opened.clear();
        EXPECT_EQ(Links::open(url), c.opens) << c.url;
        // An allowed address must arrive exactly once and unchanged, a refused one not at all. The
        // return value alone would not show that.
        EXPECT_EQ(desktop.opened, c.opens ? QList<QUrl>{url} : QList<QUrl>{}) << c.url;
    }
    // Handlers apply to the whole application, so they are removed before later tests run. The
    // EXPECT checks above don't leave the function on failure, so this loop is still reached.
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(LinksTest, EveryPageTheScreensLinkToIsAllowed) {
    QList<QUrl> pages = {Links::localServerPage()};
    for (ImageProvider provider : {ImageProvider::openAI, ImageProvider::google}) {
        pages << keyPage(provider) << pricing(provider);
        for (ServiceIssue::Reason reason :
             {ServiceIssue::Reason::credit, ServiceIssue::Reason::quota,
              ServiceIssue::Reason::project, ServiceIssue::Reason::organization,
              ServiceIssue::Reason::keyCap, ServiceIssue::Reason::rate,
              ServiceIssue::Reason::unspecified, ServiceIssue::Reason::invalid,
              ServiceIssue::Reason::permission, ServiceIssue::Reason::rejected}) {
            // Each reason is tried with both providers. helpURL() may have no page for a pair, and
            // only those it returns are collected.
            ServiceIssue issue{provider, ServiceIssue::Step::generation, reason};
            if (const auto help = issue.helpURL())
                pages << *help;
        }
    }
    // Prices are also linked per Google model, through an overload of its own. A page collected
    // twice does no harm.
    for (GoogleImageModel model :
         {GoogleImageModel::three, GoogleImageModel::pro, GoogleImageModel::two})
        pages << pricing(model);
    for (const QUrl& page : pages)
        EXPECT_TRUE(Links::allowed(page)) << page.toString().toStdString();
}

} // namespace

#include "links_test.moc"
