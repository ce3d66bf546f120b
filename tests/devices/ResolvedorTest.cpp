// The workstation's port names, work folder and ini files.
#include "DevicesFixture.h"
#include "devices/PastaTrabalho.h"
#include "devices/ResolvedorPortas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace korva::devices;

namespace {

// The tests use the members ambiente and cache, which are not declared here and so come from
// DevicesFixture; this class adds nothing of its own.
class ResolvedorTest : public korva::test::DevicesFixture {};

// Writes the whole text over any earlier file. On failure, ASSERT_TRUE only returns from this
// helper, so the calling test goes on and fails later on its own checks.
void escreverArquivo(const QString &caminho, const QByteArray &texto)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

TEST_F(ResolvedorTest, WindowsNamesToThisMachine)
{
    // The cache folder does not exist yet: the work folder is made with its parents.
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path() + QStringLiteral("/novo/cache"));
    // Called after XDG_CACHE_HOME points to a folder that does not exist yet, so the work folder
    // lands under it. The expected value ends in a slash, so file names are appended to it
    // directly.
    const QString pasta = PastaTrabalho();
    ASSERT_EQ(pasta, cache.path() + QStringLiteral("/novo/cache/korva/"));
    // Only keys in the [Portas] section count, and key names match in any case with spaces around
    // '=' allowed: "com7 = /dev/ttyUSB0" must serve COM7.
    escreverArquivo(pasta + QStringLiteral("portas.ini"),
                    "; dock map\n[Portas]\nCOM3=/dev/ttyUSB9\ncom7 = /dev/ttyUSB0\n[Outra]\nCOM8=/dev/nada\n");
    // KORVA_PORTAS holds NAME=path pairs separated by semicolons, and a pair may map a drive
    // folder prefix such as C:\WORK\. The entry "lixo" has no '=' and must not stop the other
    // pairs from taking effect.
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("COM3=/dev/pts/7;C:\\WORK\\=/srv/doca;lixo"));

    // Unmapped COMn falls back to /dev/ttyS(n-1), for example COM12 to /dev/ttyS11, and LPT1 and
    // PRN both go to /dev/lp0. An unmapped drive path goes under the work folder in a lower-case
    // drive-letter folder with slashes, so D:\Etiquetas\etiqueta.txt becomes
    // <pasta>d/Etiquetas/etiqueta.txt. TSPRN, UNC names and the empty name come back unchanged.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("COM3"), QStringLiteral("/dev/pts/7")},             // the environment over the file
        {QStringLiteral("com3"), QStringLiteral("/dev/pts/7")},
        {QStringLiteral("COM7"), QStringLiteral("/dev/ttyUSB0")},           // from the file
        {QStringLiteral("COM8"), QStringLiteral("/dev/ttyS7")},             // another section does not map
        {QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("COM12"), QStringLiteral("/dev/ttyS11")},
        {QStringLiteral("LPT1"), QStringLiteral("/dev/lp0")},
        {QStringLiteral("PRN"), QStringLiteral("/dev/lp0")},
        {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyACM0")},   // a Linux path as it stands
        {QStringLiteral("c:\\work\\Erro.wav"), QStringLiteral("/srv/doca/Erro.wav")},
        {QStringLiteral("D:\\Etiquetas\\etiqueta.txt"), pasta + QStringLiteral("d/Etiquetas/etiqueta.txt")},
        {QStringLiteral("TSPRN"), QStringLiteral("TSPRN")},
        {QStringLiteral("\\\\servidor\\zebra"), QStringLiteral("\\\\servidor\\zebra")},
        {QString(), QString()},
    };
    // The name is streamed on failure so that the failing case shows in the output.
    for (const auto &[nome, esperado] : casos)
        EXPECT_EQ(ResolverPorta(nome), esperado) << nome.toStdString();
}

// A drive path never leaves its mapped folder, nor a drive's folder in the work folder: ".."
// inside the folder is resolved, ".." that would climb out of it refuses the name (empty).
TEST_F(ResolvedorTest, DotDotNeverLeavesTheMappedFolder)
{
    // Needed for the expected paths of the unmapped drive D:, which resolve inside the work
    // folder.
    const QString pasta = PastaTrabalho();
    // Maps a folder prefix (C:\WORK\) and a bare drive (E:). The bare drive form lets
    // "E:sons\x.wav" resolve relative to /srv/e.
    ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("C:\\WORK\\=/srv/doca;E:=/srv/e"));
    // Worked example: in c:\work\sons\..\Erro.wav, "sons" and ".." cancel, giving
    // /srv/doca/Erro.wav. In c:\work\..\Erro.wav the ".." would climb above /srv/doca, so the
    // result is empty. The C:\WORK\../../etc/passwd case shows forward slashes count as separators
    // too. For D: the limit is its d folder inside the work folder.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("c:\\work\\sons\\..\\Erro.wav"), QStringLiteral("/srv/doca/Erro.wav")},
        {QStringLiteral("c:\\work\\.\\Erro.wav"), QStringLiteral("/srv/doca/Erro.wav")},
        {QStringLiteral("c:\\work\\..\\Erro.wav"), QString()},
        {QStringLiteral("c:\\work\\sons\\..\\..\\..\\etc\\passwd"), QString()},
        {QStringLiteral("C:\\WORK\\../../etc/passwd"), QString()},
        {QStringLiteral("e:\\..\\x.wav"), QString()},
        {QStringLiteral("E:sons\\x.wav"), QStringLiteral("/srv/e/sons/x.wav")},
        {QStringLiteral("d:\\etiquetas\\..\\saida.txt"), pasta + QStringLiteral("d/saida.txt")},
        {QStringLiteral("d:\\..\\c\\segredo.txt"), QString()},
        {QStringLiteral("d:..\\..\\.ssh\\id_rsa"), QString()},
    };
    for (const auto &[nome, esperado] : casos)
        EXPECT_EQ(ResolverPorta(nome), esperado) << nome.toStdString();
}

TEST_F(ResolvedorTest, WorkFolderIsPrivateToTheUser)
{
    const QString pasta = PastaTrabalho();
    EXPECT_EQ(pasta, pastaTrabalhoEsperada());
    // Opens the folder to other users (read and execute) so the next call can be seen tightening
    // it again.
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                     | QFileDevice::ReadOther | QFileDevice::ExeOther);
    PastaTrabalho();   // asked again, it is made private again
    // Qt reports the current-user bits alongside the Owner bits, so they are masked out. What
    // remains must be exactly read, write and execute for the owner, with nothing for group or
    // others.
    EXPECT_EQ(QFileInfo(pasta).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ResolvedorTest, IniValuesKeepTheirTextAndTheRestOfTheFile)
{
    // LerIniTrabalho and GravarIniTrabalho take a name relative to the work folder, so the file is
    // written straight into it.
    const QString arquivo = PastaTrabalho() + QStringLiteral("PORT.INI");
    // The header in the file is lower case, while the lookup uses "F_ExpedicaoNovo" and key
    // "port". Section and key names must match in any case, and the backslashes of the UNC value
    // must come back as written.
    escreverArquivo(arquivo, "[ComPort]\nPort=COM3\nBaudRate=9600\n\n[f_expedicaonovo]\nPORT=\\\\servidor\\zebra\n");
    EXPECT_EQ(LerIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"), QStringLiteral("port")),
              QStringLiteral("\\\\servidor\\zebra"));
    // A missing key gives the default passed as fourth argument.
    EXPECT_EQ(LerIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"), QStringLiteral("OUTRA"),
                             QStringLiteral("LPT1")),
              QStringLiteral("LPT1"));

    // The three writes replace an existing key, add a key to an existing section and add a whole
    // new section.
    ASSERT_TRUE(GravarIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"), QStringLiteral("PORT"),
                                  QStringLiteral("c:\\etiquetas\\saida.txt")));
    ASSERT_TRUE(GravarIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("ComPort"), QStringLiteral("Parity"),
                                  QStringLiteral("Odd")));
    ASSERT_TRUE(GravarIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("Nova"), QStringLiteral("A"), QStringLiteral("1")));
    // Read back from disk after all the writes, so only what was saved is seen.
    const ArquivoIni ini(arquivo);
    EXPECT_EQ(ini.ler(QStringLiteral("F_EXPEDICAONOVO"), QStringLiteral("PORT")), QStringLiteral("c:\\etiquetas\\saida.txt"));
    EXPECT_EQ(ini.ler(QStringLiteral("ComPort"), QStringLiteral("Port")), QStringLiteral("COM3"));
    EXPECT_EQ(ini.ler(QStringLiteral("ComPort"), QStringLiteral("Parity")), QStringLiteral("Odd"));
    EXPECT_EQ(ini.ler(QStringLiteral("Nova"), QStringLiteral("A")), QStringLiteral("1"));
    // A new key goes into its own section, before the next one; nothing is repeated.
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    // Parity=Odd must go inside [ComPort], before the next section header, not at the end of the
    // file.
    EXPECT_LT(texto.indexOf("Parity=Odd"), texto.indexOf("[f_expedicaonovo]"));
    EXPECT_EQ(texto.count("[ComPort]"), 1);
    // One "PORT=" only: the existing key line was replaced in place, rather than a second line
    // being added.
    EXPECT_EQ(texto.count("PORT="), 1);
    // The rewritten file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(arquivo).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

} // namespace
