// The console's texts in Portuguese (pt_BR).
#include "console/text_tables.h"

namespace tarvelo {
namespace {

using enum Text;

constexpr TextEntry kPortuguese[] = {
    {kHelpUsage, "Uso: {1} [opções] [ARQUIVO]"},
    {kHelpAbout,
     "Traz para as tabelas da retaguarda os cupons (E14) e itens (E15) de um arquivo\n"
     "MFD que faltam nelas. As linhas de log vão para a saída padrão; o progresso, as\n"
     "mensagens e a contagem, para a saída de erro.\n"},
    {kHelpSettings,
     "Servidor, porta, banco e usuário vêm do TarveloMFD.ini ao lado do programa;\n"},
    {kHelpPassword,
     "a senha vem de PGPASSWORD, senão desse arquivo, senão do arquivo de senhas da\n"
     "libpq ({1}).\n"},
    {kHelpExitStatus,
     "Código de saída: 0 concluída (uma conferência: o arquivo e as tabelas conferem),\n"
     "1 falha, 2 erro de uso ou empresa não definida, 3 uma conferência achou diferenças.\n"},
    {kHelpOptions, "Opções:"},
    {kHelpArguments, "Argumentos:"},
    {kValueCode, "CÓDIGO"},
    {kValueHost, "SERVIDOR"},
    {kValuePort, "PORTA"},
    {kValueNumber, "N"},
    {kValueFile, "ARQUIVO"},
    {kValueScope, "ESCOPO"},
    {kOptionEmpresa, "Código da empresa (obrigatório)."},
    {kOptionUsuario, "Código do usuário; 1 quando em branco."},
    {kOptionServer, "Servidor do banco de dados (nome ou endereço)."},
    {kOptionPort, "Porta do servidor do banco de dados."},
    {kOptionBatch, "Registros consultados e inseridos juntos; 1: um de cada vez."},
    {kOptionReport, "Grava em ARQUIVO, em JSON, o que a execução fez."},
    {kOptionDryRun, "Não grava nada: mostra o que a execução faria agora."},
    {kOptionReconcile,
     "Não grava nada: mostra o que as tabelas têm que o\n"
     "arquivo não diz, uma linha por diferença."},
    {kOptionCsv, "Com --reconcile: grava as diferenças em ARQUIVO,\nem CSV para uma planilha."},
    {kOptionProtectPassword,
     "Pede a senha e a guarda no TarveloMFD.ini,\n"
     "protegida pelo Windows para ESCOPO: user (esta\n"
     "conta neste PC) ou machine (toda conta deste PC,\n"
     "como a de uma tarefa agendada)."},
    {kOptionProtectPasswordElsewhere, "Só no Windows; no Linux a senha vai no ~/.pgpass."},
    {kOptionHelp, "Mostra esta ajuda e sai."},
    {kOptionVersion, "Mostra a versão e sai."},
    {kArgumentFile, "O arquivo MFD (padrão: MFD.txt ao lado do programa)."},

    {kTryHelp, "Use '{1} --help' para mais informações."},
    {kUnknownOption, "Opção desconhecida: '{1}'."},
    {kUnknownOptions, "Opções desconhecidas: {1}."},
    {kUnexpectedValue, "Valor inesperado depois de '--{1}'."},
    {kMissingValue, "Falta o valor depois de '{1}'."},
    {kEmpresaRequired, "--empresa é obrigatório"},
    {kOneFileOnly, "só um ARQUIVO pode ser dado"},
    {kInvalidPort, "porta inválida \"{1}\""},
    {kInvalidBatch, "tamanho de lote inválido \"{1}\""},
    {kReportNameEmpty, "--report precisa de um nome de arquivo, não de um vazio"},
    {kInvalidProtectScope, "--protect-password aceita user ou machine, não \"{1}\""},
    {kReconcileAndDryRun, "--reconcile e --dry-run não vão juntos"},
    {kCsvWithoutReconcile, "--csv só vai com --reconcile"},
    {kCsvNameEmpty, "--csv precisa de um nome de arquivo, não de um vazio"},
    {kCsvIsReport, "--csv \"{1}\" é o arquivo do relatório"},

    {kReportIsLink, "--report \"{1}\" é um link simbólico"},
    {kReportIsFolder, "--report \"{1}\" é uma pasta"},
    {kReportIsDevice, "--report \"{1}\" é um dispositivo"},
    {kReportIsFifo, "--report \"{1}\" é um FIFO"},
    {kReportCannotBeLookedAt, "--report \"{1}\" não pode ser examinado ({2})"},
    {kReportNotLookedAt, "--report \"{1}\" não pode ser examinado"},
    {kReportNotRegular, "--report \"{1}\" não é um arquivo comum"},
    {kReportIsInput, "--report \"{1}\" é o arquivo de entrada"},
    {kReportIsSettings, "--report \"{1}\" é o arquivo de configuração"},
    {kReportIsStandardOutput, "--report \"{1}\" é o arquivo para onde vai a saída padrão"},
    {kReportIsStandardError, "--report \"{1}\" é o arquivo para onde vai a saída de erro"},
    {kReportReadOnly, "--report \"{1}\" é somente leitura"},

    {kWaiting, "Aguardando o fim de outra sincronização: servidor {1}, porta {2}, banco {3}"},
    {kInterrupted, "Interrompida por {1} depois da linha {2}"},
    {kSignalNumber, "sinal {1}"},
    {kLogRefused, "Não foi possível gravar o log na saída padrão. {1}"},
    {kWriteFailed, "A gravação falhou"},
    {kReportNotWritten, "não foi possível gravar o relatório {1}: {2}"},
    {kReportNotCreated, "não foi possível criar {1}: {2}"},
    {kReportWriteFailed, "a gravação falhou: {1}"},
    {kSettingsNotWritten, "não foi possível gravar o arquivo de configuração {1}: {2}"},

    {kPasswordPrompt, "Senha: "},
    {kProtectionUnavailable,
     "--protect-password é só para o Windows: no Linux guarde a senha no ~/.pgpass, ou no "
     "TarveloMFD.ini legível só pelo dono (chmod 600)"},
    {kNoPasswordGiven, "nenhuma senha foi digitada"},
    {kPasswordKept, "A senha está guardada em \"{1}\" como password_protected, para {2}."},
    {kPasswordForEveryAccount, "toda conta deste computador"},
    {kPasswordForThisAccount, "esta conta neste computador"},

    {kProgressFrame, "{1} {2}/{3} linhas  {4} linhas/s  faltam {5}"},

    {kSummaryStarted, "Execução iniciada em {1}"},
    {kSummaryDryRun, "Simulação: nada foi gravado; os números são os que a execução daria agora."},
    {kSummaryLines, "Linhas lidas: {1}"},
    {kSummaryCoupons, "Cupons lidos: {1} (já gravados {2}, inseridos {3})"},
    {kSummaryItems,
     "Itens lidos: {1} (já gravados {2}, inseridos {3}, deixados de fora {4}: item cancelado "
     "{5}, cupom cancelado {6}, cupom não gravado {7}, cupom gravado mais de uma vez {8})"},
    {kSummaryTime, "Tempo: {1} s, {2} linhas/s"},
    {kSummaryNotForeseenExactly,
     "Algumas chaves seriam gravadas de outra forma que a da consulta: os números da execução "
     "real podem ser outros."},
    {kSummaryDropped,
     "Descartados pela retaguarda (um gatilho ou regra dela não guardou a linha): "
     "{1} cupons, {2} itens"},
    {kSummaryInsertsRewritten,
     "As tabelas têm gatilhos ou regras de inclusão, que uma simulação não prevê: os "
     "números da execução real podem ser outros."},

    {kSummaryReconcile,
     "Conferência: nada foi gravado; as tabelas foram lidas como estavam num só momento."},
    {kSummaryRecordsRead, "Cupons lidos: {1}, itens lidos: {2}"},
    {kSummaryDifferences, "Diferenças: {1} ({2})"},
    {kSummaryAgree, "O arquivo e as tabelas conferem."},
    {kSummaryColumns, "Valores que diferem: {1}"},
    {kKindCouponMissing, "cupom não gravado"},
    {kKindCouponDiffers, "valor do cupom difere"},
    {kKindCouponNotInFile, "cupom gravado, fora do arquivo"},
    {kKindCouponStoredTwice, "cupom gravado mais de uma vez"},
    {kKindItemMissing, "item não gravado"},
    {kKindItemDiffers, "valor do item difere"},
    {kKindItemNotInFile, "item gravado, fora do arquivo"},
    {kKindItemStoredTwice, "item gravado mais de uma vez"},
    {kCsvHeader,
     "tipo;o que;linha;série;cupom;item;coluna;no arquivo;gravado;chave gravada;motivo"},

    {kShortReadLoneCr,
     "Aviso: o arquivo tem linhas terminadas só por CR, que a leitura junta com a linha "
     "seguinte. Linhas contadas: {1}, lidas: {2}."},
    {kShortReadUtf8Mark,
     "Aviso: o arquivo começa com uma marca de ordem de bytes UTF-8, que a leitura toma como "
     "parte da primeira linha; o registro dessa linha não foi lido. Linhas contadas: {1}, "
     "lidas: {2}."},
    {kShortReadUtf16Mark,
     "Aviso: o arquivo está em UTF-16 (começa com uma marca de ordem de bytes), que a leitura "
     "não lê: nenhum registro dele foi lido. Linhas contadas: {1}, lidas: {2}."},
    {kShortReadCtrlZ,
     "Aviso: um Ctrl-Z no início da linha {3} encerrou a leitura ali; o resto do arquivo não "
     "foi lido. Linhas contadas: {1}, lidas: {2}."},
    {kShortReadFileChanged,
     "Aviso: o arquivo mudou durante a execução (foi cortado ou substituído) e foi lido como "
     "estava. Linhas contadas: {1}, lidas: {2}."},
};

}  // namespace

std::span<const TextEntry> portuguese_texts() { return kPortuguese; }

}  // namespace tarvelo
