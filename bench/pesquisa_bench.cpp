// The lookup dialogs over a large product list: the real dialogs 2 and 5, offscreen, over the
// weighing panel's product lookup on 100,000 hook-line products (built on first run and kept).
//
// Prints the median and 90th percentile, with the machine's load average, of:
//   open    Open until the grid has painted its first rows (dialog 2)
//   contendo  a "Contendo" search on the description, until painted
//   igual   "=" on the product code, until painted
//   escolha dialog 5: "=" on the code finds one row, which is chosen (the dialog closes)
//   titulo  a title click on the description (the server sorts), until painted
// Goals (p50): open <= 250 ms, searches <= 150 ms, sort <= 400 ms.
//
//   pesquisa_bench [runs, default 15]

#include "db/Connection.h"
#include "forms/Operator.h"
#include "forms/WindowOperator.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "loadout/PesquisasPesagem.h"

#include "Medicao.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using korva::bench::Clock;
using korva::bench::exec;

namespace {

constexpr int kProdutos = 100000;
constexpr int kPrimeiroCodigo = 7000000;

void constroiProdutos(PGconn *c)
{
    PGresult *r = PQexec(c, "SELECT count(*) FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_LINHA = 970001");
    const bool existe = PQntuples(r) == 1 && std::atoi(PQgetvalue(r, 0, 0)) >= kProdutos;
    PQclear(r);
    if (existe)
        return;
    std::printf("building 100,000 hook-line products (once)...\n");
    std::fflush(stdout);
    exec(c, "BEGIN");
    exec(c, "INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, ORIGEM) VALUES (970001, 'Tendal sintético', 'T') "
            "ON CONFLICT DO NOTHING");
    exec(c, "INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA) "
            "SELECT 7000000 + g, (ARRAY['Picanha','Alcatra','Contrafilé','Costela','Cupim','Maminha','Fraldinha','Acém'])[1 + g % 8] "
            "       || ' ' || (ARRAY['bovina','resfriada','congelada','extra','especial'])[1 + (g / 8) % 5] || ' ' || g, 970001 "
            "FROM generate_series(1, 100000) g");
    exec(c, "COMMIT");
    exec(c, "ANALYZE KORVA_VEN.PRODUTO");
}

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The grid paints now (what the operator would see first).
void pinta(QWidget *janela)
{
    QApplication::processEvents();
    if (auto *grade = janela->findChild<QTableView *>(QStringLiteral("DBGrid1")))
        grade->viewport()->repaint();
}

void tecla(QWidget *w, int k)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Shows each window offscreen and runs the queued step on it; the time the window was painted.
class OperadorBench : public korva::forms::WindowOperator {
public:
    std::function<int(QDialog *)> passo;
    Clock::time_point pintada;
    int execModal(QWidget *window) override
    {
        auto *d = qobject_cast<QDialog *>(window);
        d->show();
        pinta(d);
        pintada = Clock::now();
        const int r = passo ? passo(d) : 0;
        d->hide();
        return r;
    }
};

struct Serie {
    const char *nome;
    std::vector<double> ms;
};

void relata(const Serie &s, double meta)
{
    std::vector<double> v = s.ms;
    std::printf("%-9s p50 %7.1f ms  p90 %7.1f ms  (goal p50 <= %.0f ms)\n", s.nome, korva::bench::percentil(v, 0.5),
                korva::bench::percentil(v, 0.9), meta);
}

// Types into the search text and presses Enter, with the column and operator chosen.
void pesquisa(QDialog *d, const QString &coluna, const QString &operador, const QString &texto)
{
    auto *c1 = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *c2 = d->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    c1->setCurrentIndex(c1->findText(coluna));
    c2->setCurrentIndex(c2->findText(operador));
    auto *e = d->findChild<QLineEdit *>(QStringLiteral("Word_Search"));
    e->setFocus();
    e->setText(texto);
    tecla(e, Qt::Key_Return);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vezes = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    PGconn *conn = korva::bench::conectaPadrao();
    constroiProdutos(conn);
    korva::db::Connection db;
    db.attach(conn);
    korva::forms::DefineConexaoPesquisas([&db]() -> korva::db::Connection & { return db; });
    korva::forms::CriaPesquisasGlobais();
    OperadorBench op;
    korva::forms::Operator::install(&op);
    const QString sql = korva::loadout::sqlPesquisaProduto();
    auto *p2 = korva::forms::F_PesquisaGlobal2();
    auto *p5 = korva::forms::F_PesquisaGlobal5();

    Serie abre{"open", {}}, contendo{"contendo", {}}, igual{"igual", {}}, escolha{"escolha", {}}, titulo{"titulo", {}};
    int linhasAbertas = 0;
    for (int i = 0; i <= vezes; ++i) {   // the first run warms caches and plans, and is not counted
        const bool conta = i > 0;
        const QString codigo = QString::number(kPrimeiroCodigo + 1 + (i * 7919) % kProdutos);
        op.passo = [&](QDialog *d) {
            linhasAbertas = d->findChild<QTableView *>(QStringLiteral("DBGrid1"))->model()->rowCount();
            auto t0 = Clock::now();
            pesquisa(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), QStringLiteral("costela"));
            pinta(d);
            if (conta)
                contendo.ms.push_back(ms(t0, Clock::now()));
            t0 = Clock::now();
            pesquisa(d, QStringLiteral("Código"), QStringLiteral("="), codigo);
            pinta(d);
            if (conta)
                igual.ms.push_back(ms(t0, Clock::now()));
            // Back to every row, then the server sorts them all by the description.
            pesquisa(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), QString());
            auto *header = d->findChild<QTableView *>(QStringLiteral("DBGrid1"))->horizontalHeader();
            t0 = Clock::now();
            emit header->sectionClicked(1);
            pinta(d);
            if (conta)
                titulo.ms.push_back(ms(t0, Clock::now()));
            return int(QDialog::Rejected);
        };
        const auto t0 = Clock::now();
        p2->Open(sql, 1, korva::forms::pgWordSearch, 1, 2);
        if (conta)
            abre.ms.push_back(ms(t0, op.pintada));

        Clock::time_point antes;
        op.passo = [&](QDialog *d) {
            antes = Clock::now();
            pesquisa(d, QStringLiteral("Código"), QStringLiteral("="), codigo);
            return d->result();
        };
        const QVariant v = p5->Open(sql, 1, QStringLiteral("Descrição"), korva::forms::pgWordSearch, 4, 1);
        if (conta)
            escolha.ms.push_back(ms(antes, Clock::now()));
        if (v.toString() != codigo) {
            std::fprintf(stderr, "dialog 5 chose %s, not %s\n", qPrintable(v.toString()), qPrintable(codigo));
            return 1;
        }
    }
    korva::forms::Operator::install(nullptr);
    korva::forms::LiberaPesquisasGlobais();

    double carga[3] = {0, 0, 0};
    if (std::ifstream f("/proc/loadavg"); f)
        f >> carga[0] >> carga[1] >> carga[2];
    std::printf("%d rows in dialog 2, %d runs; load average %.2f %.2f %.2f\n", linhasAbertas, vezes, carga[0], carga[1], carga[2]);
    relata(abre, 250);
    relata(contendo, 150);
    relata(igual, 150);
    relata(escolha, 150);
    relata(titulo, 400);
    db.close();
    PQfinish(conn);
    return 0;
}
