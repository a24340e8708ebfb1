/*
 * Serves fixed user-visible texts, one accessor for each, from an object shared through
 * instance(). Apart from yes and no, the texts go through pick, which looks at m_language on every
 * call. A change by setLanguage therefore shows in the next text asked for, while strings already
 * handed out stay as they are.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace vyn {

/// The texts the runtime itself shows to the user, in English ("EN") and French ("FR"). The language
/// follows the signed-in user.
class Phrases final {
public:
    // Built on the first call and then shared: a language set through this reference holds for
    // every other user of it.
    static Phrases& instance();

    // The codes setLanguage accepts, in upper case because it compares after upper-casing. A code
    // added here would be accepted, but its texts would stay English until pick, yes and no know
    // it.
    static const QStringList& supportedLanguages();

    const QString& language() const { return m_language; }
    /// Takes a supported language in any case (kept in upper case); anything else changes nothing.
    void setLanguage(const QString& language);

    QString application() const { return pick(QStringLiteral("Application")); }
    QString cancel() const { return pick(QStringLiteral("Cancel")); }
    QString cannotLaunchURL() const { return pick(QStringLiteral("Cannot Launch URL")); }
    QString checkConnection() const { return pick(QStringLiteral("Check your connection")); }
    QString clear() const { return pick(QStringLiteral("Clear")); }
    QString clickToConnect() const {
        return pick(QStringLiteral("Click the + button to connect an application"));
    }
    QString close() const { return pick(QStringLiteral("Close")); }
    QString connect() const { return pick(QStringLiteral("Connect")); }
    QString connectAnApplication() const { return pick(QStringLiteral("Connect an Application")); }
    QString copiedToClipboard() const { return pick(QStringLiteral("Copied to Clipboard")); }
    QString exportingData() const { return pick(QStringLiteral("Exporting data ...")); }
    QString loadApp() const { return pick(QStringLiteral("Load App")); }
    QString missingTemplate() const { return pick(QStringLiteral("Missing Template")); }
    QString missingURL() const { return pick(QStringLiteral("Missing URL")); }
    // Has its own French word and so bypasses pick, as does yes.
    QString no() const { return isFrench() ? QStringLiteral("Non") : QStringLiteral("No"); }
    QString of() const { return pick(QStringLiteral("of")); }
    QString pagesize() const { return pick(QStringLiteral("Page size")); }
    QString postmasterPhrase001() const { return pick(QStringLiteral("Background posting service started")); }
    // The {jobs} mark is returned as it stands; putting the number in is left to the caller.
    QString postmasterPhrase002() const { return pick(QStringLiteral("There are {jobs} pending posts")); }
    QString records() const { return pick(QStringLiteral("Records")); }
    QString reset() const { return pick(QStringLiteral("Reset")); }
    QString save() const { return pick(QStringLiteral("Save")); }
    QString saveBeforeExit() const { return pick(QStringLiteral("Save before exiting?")); }
    QString somethingWentWrong() const {
        return pick(QStringLiteral("Something went wrong.\n Try going back or restarting the application.\n"
                                   " If this problem persists please contact us."));
    }
    QString store() const { return pick(QStringLiteral("Application Link")); }
    QString version() const { return pick(QStringLiteral("Version")); }
    QString warning() const { return pick(QStringLiteral("Warning")); }
    // Here too the {#} mark is left in the text for the caller to replace.
    QString warningAlarms() const { return pick(QStringLiteral("There are {#} fields alarming")); }
    QString warningMandatory() const {
        return pick(QStringLiteral("There are {#} mandatory fields missing"));
    }
    QString yes() const { return isFrench() ? QStringLiteral("Oui") : QStringLiteral("Yes"); }

    // An exact comparison is enough, since setLanguage stores upper case only.
    bool isFrench() const { return m_language == QLatin1String("FR"); }

private:
    // In French the English text comes back with a mark before it: "Records" gives "(FR) Records".
    QString pick(const QString& english) const {
        return isFrench() ? QStringLiteral("(FR) ") + english : english;
    }

    // Holds until setLanguage is given a supported code.
    QString m_language = QStringLiteral("EN");
};

} // namespace vyn
