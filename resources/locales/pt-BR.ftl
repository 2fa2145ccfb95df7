
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Bem-vindo ao assistente de instalação
theme = Tema:
theme-auto = 🔄 Detectar automaticamente
theme-light = ☀ Claro
theme-dark = 🌙 Escuro
quick-install = Instalação rápida
customize = Personalizar...
quick-install-prompt = Usar a instalação rápida com as configurações padrão?
read-license-button = Ler a licença
read-license-prompt = (ou “l” para ler o texto completo da licença):
license-header = Licença
press-enter-to-return = Pressione Enter para voltar...
press-enter-to-continue = Pressione Enter para continuar...
pager-continue = -- Mais -- (Enter para continuar, q para fechar):
intro-invalid-input = Digite “y” ou “n”, ou “l” para ver a licença.
prompt-invalid-yes-or-no = Digite “y” ou “n”.
prompt-enter-choice = Digite sua escolha [1-{ $choice }, padrão={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Opções de instalação
install-dir = Pasta de instalação:
storage-dir = Pasta de armazenamento:
add-to-start-menu = Adicionar ao menu Iniciar:
add-to-dock = Adicionar ao Dock:
add-desktop-shortcut = Adicionar atalho na Área de Trabalho:
add-to-path = Adicionar ao PATH:
language = Idioma 🌏︎:
storage-dir-note = Observação: a pasta de armazenamento será usada para bancos de dados, logs e dados do usuário. Verifique se há espaço em disco suficiente.
browse = Procurar...
options-configured = Opções configuradas com sucesso.
parent-directory-not-exists = Aviso: a pasta pai “{ $path }” não existe.
create-dir-during-installation = Criá-la durante a instalação?
enter-number-range = Digite um número entre 1 e { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Selecionar uma pasta
file-picker-select-folder = Selecionar pasta
file-picker-select-file = Selecionar arquivo
file-picker-save-file = Salvar arquivo
file-picker-back = Voltar (Alt+B)
file-picker-forward = Avançar (Alt+F)
file-picker-up = Acima (Alt+U)
file-picker-refresh = Atualizar (Alt+R)
file-picker-new-folder = Nova pasta (Alt+N)
file-picker-create = Criar (Alt+E)
file-picker-cancel-new-folder = Cancelar (Alt+A)
file-picker-more-menu = Mais opções
file-picker-show-hidden = Mostrar arquivos ocultos (Alt+H)
file-picker-path = Caminho:
file-picker-file-name = Nome do arquivo:
file-picker-places = Locais
file-picker-home = Pasta pessoal
file-picker-desktop = Área de Trabalho
file-picker-documents = Documentos
file-picker-downloads = Downloads
file-picker-this-pc = Este Computador
file-picker-empty = (vazia)
file-picker-invalid-path = Caminho inválido: { $path }
file-picker-folder-exists = “{ $name }” já existe
file-picker-create-folder-failed = Não foi possível criar a pasta: { $error }
file-picker-folder-name-empty = O nome da pasta não pode ficar vazio
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Selecionar componentes
components-instruction = Escolha os componentes que deseja instalar:
complete = Completa
complete-tooltip = Selecionar todos os componentes opcionais para uma instalação completa
minimal = Mínima
minimal-tooltip = Selecionar apenas os componentes obrigatórios para uma instalação mínima
selected-size = Selecionado: { $selected } (de { $total } no total)
storage-space-note = Esses tamanhos de arquivo refletem o espaço de armazenamento necessário para o próprio aplicativo. Seus documentos ocuparão espaço adicional; se você não tiver certeza de quanto vai precisar, recomendamos ter pelo menos 20 GB livres.
required = (obrigatório)
toggle-prompt = Digite o número do componente para marcar ou desmarcar:
option-toggle = Marcar/desmarcar
option-continue = Continuar

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Instalando...
overall-progress = Progresso geral (arquivos): { $completed }/{ $total }
current-file = Arquivo atual: { $path }
chunk-progress = Bloco { $current }/{ $total }
installation-log = Log de instalação:
starting-installation = Iniciando a instalação...
downloading-file = Baixando: { $path } (blocos: { $chunks })
downloading-chunk = Baixando o bloco { $current }/{ $total }...
using-cached-chunk = Usando o bloco { $current }/{ $total } do cache
file-installed = Instalado: { $path } (bytes: { $size })
retry-error = Tentativa { $attempt }/{ $max }: { $message }
error = Erro: { $message }
retry = Tentar novamente
cancel = Cancelar
installation-complete-count = Instalação concluída. Arquivos instalados: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Instalação concluída!
install-success = { $app } foi instalado com sucesso.
quick-install-success = Pronto! { $app } foi instalado com sucesso.
launch-after-install = Iniciar { $app } ao fechar
finish = Concluir
summary = Resumo:
start-menu-shortcut = Atalho no menu Iniciar: { $value }
dock-shortcut = Atalho no Dock: { $value }
desktop-shortcut = Atalho na Área de Trabalho: { $value }
added-to-path = Adicionado ao PATH: { $value }
yes = Sim
no = Não
launch-now-prompt = Iniciar { $app } agora?
launching = Iniciando { $app }...
thank-you = Obrigado por instalar { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Reparar instalação
repair-description = Sua instalação será verificada e reparada. Arquivos ausentes ou corrompidos serão baixados novamente.
current-installation = Instalação atual:
location = Local: { $path }
start-repair = Iniciar reparo
starting-repair = Iniciando o reparo...
continue-repair-prompt = Continuar com o reparo?
repair-cancelled = Reparo cancelado.
repair-complete = Reparo concluído!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Desinstalar { $app }
uninstall-warning = Aviso: o aplicativo será removido do seu sistema.
will-be-removed = Os seguintes itens serão removidos:
application-files = Arquivos do aplicativo: { $path }
desktop-shortcuts = Atalhos (menu Iniciar/Dock e Área de Trabalho)
path-modifications = Alterações no PATH
data-not-removed = Observação: seus arquivos de dados NÃO serão removidos.
data-location = Local dos dados: { $path }
uninstall = Desinstalar
starting-uninstall = Iniciando a desinstalação...
confirm-uninstall-prompt = Tem certeza de que deseja desinstalar?
uninstall-cancelled = Desinstalação cancelada.
removing-files = Removendo arquivos...
uninstall-complete = { $app } foi desinstalado.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Voltar
next = Avançar →
install = Instalar →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Este assistente vai guiar você pelo processo de instalação. Você pode personalizar as opções de instalação ou usar os valores padrão.
unattended-mode = Executando no modo autônomo: usando os valores padrão.
yes-no-help = Digite y ou n; Enter escolhe o padrão.
number-choice-help = Digite o número de uma opção; Enter escolhe o padrão.
what-to-do = O que você deseja fazer?
parent-dir-warning = Aviso: a pasta pai de “{ $path }” não existe.
create-dir-prompt = Criar “{ $path }” durante a instalação?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } – Instalação
window-repair = { $app } – Reparo
window-uninstall = { $app } – Desinstalação
