/*
 * Starts the program, runs its window and takes it down in order. The command line is read first,
 * then the root folder is settled from the option, the environment, the program's own folder and
 * the user's data folder, and only then is the shell built. The first address given is opened once
 * the window is shown. When the event loop ends, the shell is destroyed before the shared services
 * are released and stopped.
 */
#include "janitor/janitor.h"
#include "launcher/store.h"
#include "platform/platform.h"
#include "postmaster/post_master.h"
#include "shell/application_shell_widget.h"
#include "system/system.h"
#include "theme/font_list_warm_up.h"
#include "widgets/iframe/lazy_web_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

using namespace vyn;

int main(int argc, char* argv[]) {
    // Stays ahead of QApplication: Qt takes attributes such as shared OpenGL contexts, which Qt
    // WebEngine relies on, only before the application object exists.
    WebEngineLibrary::prepareApplication();
    QApplication app(argc, argv);
    // QStandardPaths builds the AppDataLocation folder from these names, so they are set before
    // the root is chosen; another name means another folder.
    QApplication::setApplicationName(QStringLiteral("vyn"));
    QApplication::setOrganizationName(QStringLiteral("vyn"));
    QApplication::setApplicationVersion(QLatin1String(System::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs applications written in the VYN markup."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("The folder that keeps the store and the applications."),
        QStringLiteral("DIR"));
    parser.addOption(rootOption);
    parser.addPositionalArgument(QStringLiteral("ADDRESS"),
                                 QStringLiteral("An application to open at start."),
                                 QStringLiteral("[ADDRESS]"));
    // Ends the program itself for the help and version options or an unknown one, so nothing below
    // runs then.
    parser.process(app);
    // The first text the launcher measures needs the list of fonts: it is made while the program starts.
    const FontListWarmUp fonts;

    const std::optional<QString> option =
        parser.isSet(rootOption) ? std::optional(parser.value(rootOption)) : std::nullopt;
    const std::optional<QString> environment = qEnvironmentVariableIsSet("VYN_ROOT")
                                                   ? std::optional(qEnvironmentVariable("VYN_ROOT"))
                                                   : std::nullopt;
    const QString programFolder = QCoreApplication::applicationDirPath();
    QFileInfo programInfo(programFolder);
    Platform::setRoot(Platform::chooseRoot(
        option, environment, programFolder, programInfo.isDir() && programInfo.isWritable(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));

    int code = 0;
    {
        ApplicationShell::Options options;
        options.webViews = WebEngineLibrary::factory();
        ApplicationShell shell(std::move(options));
        shell.resize(1024, 768);
        shell.show();
        const QStringList addresses = parser.positionalArguments();
        if (!addresses.isEmpty())
            shell.openAddress(addresses.first());
        code = app.exec();
    }
    // The models go while the application object that their timers and monitors use still exists.
    Store::release();
    System::destroy();
    PostMaster::instance().stop();
    Janitor::instance().stop();
    return code;
}
