#pragma once

#include <QString>
#include <vector>

namespace korva::loadout::gancheira {

// One label read into "Etiquetas Lidas" (Q_Etq), in reading order. Memory only: nothing of the
// list is ever written as it stands; its weighing reads each label as a box.
struct EtiquetaLida {
    double ID_REGISTRO_ABATE = 0;
    int ID_ETIQUETA = 0;            // order of the read, 1 for the first
    QString CODBAR_ETIQUETA;        // the code read
    int BANDA = 0;
    int TIPO_PECA = 0;
    double ID_CARCACA_PESAGEM = 0;
    double ID_ENDERECO_ALMOXARIFADO = 0;
    double TIPO_MOVIMENTO_ENTRADA = 0, TIPO_MOVIMENTO_SAIDA = 0;
    QString NUMERO_RASTREABILIDADE; // an existing box of the quarter, empty when none
};

class ListaEtiquetas {
public:
    int rowCount() const { return int(m_linhas.size()); }
    bool isEmpty() const { return m_linhas.empty(); }
    const std::vector<EtiquetaLida> &linhas() const { return m_linhas; }
    bool contem(const QString &codigo) const
    {
        for (const EtiquetaLida &l : m_linhas)
            if (l.CODBAR_ETIQUETA == codigo)
                return true;
        return false;
    }
    void append(EtiquetaLida linha)
    {
        linha.ID_ETIQUETA = rowCount() + 1;
        m_linhas.push_back(std::move(linha));
    }
    void clear() { m_linhas.clear(); }

private:
    std::vector<EtiquetaLida> m_linhas;
};

} // namespace korva::loadout::gancheira
