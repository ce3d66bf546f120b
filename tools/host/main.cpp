// korva-host: does what the host ERP does with the shipping library. It connects to the
// database, leaves the hand-over rows for the library, loads it, hands it the connection,
// opens the shipping screen and releases the library when the screen is closed.
#include "db/Connection.h"
#include "db/DeploymentSettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <vector>

namespace {

using DBSyncFn = void (*)(void *, void *, void *);
using ExpedicaoFn = void (*)(void *, unsigned char);
using LibExitFn = void (*)();

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "korva-host: %s\n", message.toLocal8Bit().constData());
    return code;
}

bool exec(PGconn *conn, const char *sql, const std::vector<QByteArray> &values)
{
    std::vector<const char *> v;
    for (const QByteArray &b : values)
        v.push_back(b.constData());
    PGresult *r = PQexecParams(conn, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "korva-host: %s", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("korva-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Abre a Expedição pela biblioteca libexpedicao.so."));
    parser.addHelpOption();
    QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Arquivo de configuração (só o dono pode lê-lo)."), QStringLiteral("arquivo"));
    QCommandLineOption naoModal(QStringLiteral("nao-modal"), QStringLiteral("Abre a tela sem bloquear (modo não modal)."));
    QCommandLineOption biblioteca(QStringLiteral("biblioteca"), QStringLiteral("Caminho da libexpedicao.so."), QStringLiteral("caminho"));
    QCommandLineOption idioma(QStringLiteral("idioma"), QStringLiteral("1 português, 2 espanhol, 3 inglês."), QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Empresa padrão."), QStringLiteral("codigo"));
    QCommandLineOption fecharApos(QStringLiteral("fechar-apos"), QStringLiteral("Fecha as janelas abertas após N ms (demonstrações e testes)."), QStringLiteral("ms"));
    parser.addOptions({config, naoModal, biblioteca, idioma, empresa, fecharApos});
    parser.process(app);

    const auto settings = korva::db::DeploymentSettings::load(parser.value(config));
    if (!settings.error().isEmpty())
        return fail(settings.error(), 2);

    // Connect as the plant user; the password never leaves this process's memory. A server on
    // the network is reached over verified TLS only (KORVA_DB_SSLROOTCERT).
    korva::db::ConnectParams params =
        korva::db::ConnectParams::toServer(settings.value(QStringLiteral("KORVA_DB_SERVER")), settings);
    params.add("user", settings.value(QStringLiteral("KORVA_DB_USER")))
        .add("password", settings.value(QStringLiteral("KORVA_DB_PASSWORD")))
        .add("application_name", QStringLiteral("korva-host"));
    QString erro;
    PGconn *conn = params.connect(&erro);
    params.wipe();
    if (!conn)
        return fail(QStringLiteral("não foi possível conectar ao banco: %1").arg(erro), 2);

    // Hand-over rows, in the order the library reads them. The password is not among them:
    // the library shares this session and opens any second one from its settings.
    const QString company = parser.isSet(empresa) ? parser.value(empresa) : settings.value(QStringLiteral("KORVA_DEFAULT_COMPANY"));
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("*BDE*LANGUAGE"), parser.value(idioma)},
        {QStringLiteral("*BDE*DEFAULT COMPANY"), company.isEmpty() ? QStringLiteral("1") : company},
        {QStringLiteral("*BDE*SERVER NAME"), settings.value(QStringLiteral("KORVA_DB_SERVER"))},
        {QStringLiteral("*BDE*USER NAME"), settings.value(QStringLiteral("KORVA_DB_USER"))},
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (!exec(conn, "INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ($1, $2, $3)",
                  {rows[i].first.toUtf8(), rows[i].second.toUtf8(), QByteArray::number(i + 1)})) {
            PQfinish(conn);
            return fail(QStringLiteral("não foi possível gravar os parâmetros da sessão"), 2);
        }
    }

    // The host works in a company of its own; the library shares it through the session.
    if (!exec(conn, "SELECT KORVA.PKG_KORVA_SET_EMPRESA($1)", {rows[1].second.toUtf8()})) {
        PQfinish(conn);
        return fail(QStringLiteral("não foi possível definir a empresa da sessão"), 2);
    }

    QString path = parser.value(biblioteca);
    if (path.isEmpty())
        path = qEnvironmentVariable("KORVA_LIBRARY");
    if (path.isEmpty())
        path = QDir(app.applicationDirPath()).filePath(QStringLiteral("../lib/libexpedicao.so"));
    void *lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        PQfinish(conn);
        return fail(QStringLiteral("não foi possível carregar %1: %2").arg(path, QString::fromLocal8Bit(dlerror())), 3);
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto expedicao = reinterpret_cast<ExpedicaoFn>(dlsym(lib, "Ex_F_ExpedicaoNovo"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    if (!dbSync || !expedicao || !libExit) {
        dlclose(lib);
        PQfinish(conn);
        return fail(QStringLiteral("%1 não exporta DBSync, Ex_F_ExpedicaoNovo e LibExit").arg(path), 3);
    }

    if (parser.isSet(fecharApos)) {
        // Closes whatever window is open, modal ones included, again and again.
        auto *timer = new QTimer(&app);
        auto closeWindow = [](QWidget *w) {
            std::printf("korva-host: fechando \"%s\"\n", w->windowTitle().toLocal8Bit().constData());
            std::fflush(stdout);
            w->close();
        };
        QObject::connect(timer, &QTimer::timeout, [closeWindow] {
            if (QWidget *modal = QApplication::activeModalWidget()) { closeWindow(modal); return; }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) closeWindow(w);
        });
        timer->start(parser.value(fecharApos).toInt());
    }

    dbSync(nullptr, conn, nullptr);
    const bool modal = !parser.isSet(naoModal);
    expedicao(nullptr, modal ? 1 : 0);
    if (!modal) {
        bool visible = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            visible = visible || w->isVisible();
        if (visible)
            app.exec();
    }
    libExit();
    dlclose(lib);
    PQfinish(conn);
    return 0;
}
