
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Maligayang pagdating sa wizard ng pag-install
theme = Tema:
theme-auto = 🔄 Awtomatiko
theme-light = ☀ Maliwanag
theme-dark = 🌙 Madilim
quick-install = Mabilis na Pag-install
customize = I-customize...
quick-install-prompt = Gamitin ang mabilis na pag-install gamit ang mga default na setting?
read-license-button = Basahin ang Lisensya
read-license-prompt = (o 'l' para basahin ang buong teksto ng lisensya):
license-header = Lisensya
press-enter-to-return = Pindutin ang Enter para bumalik...
press-enter-to-continue = Pindutin ang Enter para magpatuloy...
pager-continue = -- Higit pa -- (Enter para magpatuloy, q para isara):
intro-invalid-input = Pakilagay ang 'y' o 'n', o 'l' para sa lisensya.
prompt-invalid-yes-or-no = Pakilagay ang 'y' o 'n'.
prompt-enter-choice = Ilagay ang iyong pili [1-{ $choice }, default={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Mga Opsyon sa Pag-install
install-dir = Folder ng pag-install:
storage-dir = Folder ng storage:
add-to-start-menu = Idagdag sa Start menu:
add-to-dock = Idagdag sa Dock:
add-desktop-shortcut = Magdagdag ng shortcut sa Desktop:
add-to-path = Idagdag sa PATH:
language = Wika 🌏︎:
storage-dir-note = Paalala: Gagamitin ang folder ng storage para sa mga database, log, at data ng user. Tiyaking may sapat na espasyo sa disk.
browse = Mag-browse...
options-configured = Matagumpay na na-configure ang mga opsyon.
parent-directory-not-exists = Babala: Hindi umiiral ang parent folder na '{ $path }'.
create-dir-during-installation = Gawin ang folder habang nag-i-install?
enter-number-range = Pakilagay ang numero mula 1 hanggang { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Pumili ng Folder
file-picker-select-folder = Piliin ang Folder
file-picker-select-file = Piliin ang File
file-picker-save-file = I-save ang File
file-picker-back = Bumalik (Alt+B)
file-picker-forward = Sumulong (Alt+F)
file-picker-up = Pataas (Alt+U)
file-picker-refresh = I-refresh (Alt+R)
file-picker-new-folder = Bagong Folder (Alt+N)
file-picker-create = Gumawa (Alt+E)
file-picker-cancel-new-folder = Kanselahin (Alt+A)
file-picker-more-menu = Higit Pang Opsyon
file-picker-show-hidden = Ipakita ang mga Nakatagong File (Alt+H)
file-picker-path = Path:
file-picker-file-name = Pangalan ng file:
file-picker-places = Mga Lugar
file-picker-home = Home
file-picker-desktop = Desktop
file-picker-documents = Mga Dokumento
file-picker-downloads = Mga Download
file-picker-this-pc = PC na ito
file-picker-empty = (walang laman)
file-picker-invalid-path = Di-wastong path: { $path }
file-picker-folder-exists = Umiiral na ang '{ $name }'
file-picker-create-folder-failed = Hindi nagawa ang folder: { $error }
file-picker-folder-name-empty = Hindi puwedeng walang laman ang pangalan ng folder
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Piliin ang mga Bahagi
components-instruction = Piliin kung aling mga bahagi ang ii-install:
complete = Kumpleto
complete-tooltip = Piliin ang lahat ng opsyonal na bahagi para sa buong pag-install
minimal = Pinakamaliit
minimal-tooltip = Piliin lamang ang mga kinakailangang bahagi para sa pinakamaliit na pag-install
selected-size = Napili: { $selected } (sa kabuuang { $total })
storage-space-note = Ipinapakita ng mga laki ng file na ito ang storage na kailangan ng application mismo. Gagamit ng karagdagang espasyo ang sarili mong mga dokumento; kung hindi ka sigurado kung gaano karami ang kakailanganin mo, inirerekomenda naming magkaroon ng hindi bababa sa 20 GB na bakante.
required = (kinakailangan)
toggle-prompt = Ilagay ang numero ng bahaging gusto mong piliin o alisin sa pagkakapili:
option-toggle = I-toggle
option-continue = Magpatuloy

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Nag-i-install...
overall-progress = Kabuuang progreso: { $completed }/{ $total } file
current-file = Kasalukuyang file: { $path }
chunk-progress = Piraso { $current }/{ $total }
installation-log = Log ng pag-install:
starting-installation = Sinisimulan ang pag-install...
downloading-file = Dina-download: { $path } ({ $chunks } piraso)
downloading-chunk = Dina-download ang piraso { $current }/{ $total }...
using-cached-chunk = Ginagamit ang naka-cache na piraso { $current }/{ $total }
file-installed = Na-install: { $path } ({ $size } byte)
retry-error = Muling pagsubok { $attempt }/{ $max }: { $message }
error = Error: { $message }
retry = Subukang muli
cancel = Kanselahin
installation-complete-count = Tapos na ang pag-install: { $count } file ang na-install.

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Tapos na ang Pag-install!
install-success = Matagumpay na na-install ang { $app }.
quick-install-success = Matagumpay nang na-install ang { $app }.
launch-after-install = Buksan ang { $app } pagkatapos isara
finish = Tapusin
summary = Buod:
start-menu-shortcut = Shortcut sa Start menu: { $value }
dock-shortcut = Shortcut sa Dock: { $value }
desktop-shortcut = Shortcut sa Desktop: { $value }
added-to-path = Idinagdag sa PATH: { $value }
yes = Oo
no = Hindi
launch-now-prompt = Buksan ang { $app } ngayon?
launching = Binubuksan ang { $app }...
thank-you = Salamat sa pag-install ng { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Ayusin ang Pag-install
repair-description = Susuriin at aayusin nito ang iyong pag-install. Ida-download muli ang mga nawawala o sirang file.
current-installation = Kasalukuyang pag-install:
location = Lokasyon: { $path }
start-repair = Simulan ang Pag-aayos
starting-repair = Sinisimulan ang pag-aayos...
continue-repair-prompt = Ituloy ang pag-aayos?
repair-cancelled = Kinansela ang pag-aayos.
repair-complete = Tapos na ang pag-aayos!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = I-uninstall ang { $app }
uninstall-warning = Babala: Aalisin nito ang application sa iyong system.
will-be-removed = Aalisin ang mga sumusunod:
application-files = Mga file ng application: { $path }
desktop-shortcuts = Mga shortcut (Start menu/Dock at Desktop)
path-modifications = Mga pagbabago sa PATH
data-not-removed = Paalala: HINDI aalisin ang iyong mga data file.
data-location = Lokasyon ng data: { $path }
uninstall = I-uninstall
starting-uninstall = Sinisimulan ang pag-uninstall...
confirm-uninstall-prompt = Sigurado ka bang gusto mong mag-uninstall?
uninstall-cancelled = Kinansela ang pag-uninstall.
removing-files = Inaalis ang mga file...
uninstall-complete = Na-uninstall na ang { $app }.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Bumalik
next = Susunod →
install = I-install →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Gagabayan ka ng wizard na ito sa proseso ng pag-install. Puwede mong i-customize ang mga opsyon sa pag-install o gamitin ang mga default.
unattended-mode = Tumatakbo nang walang bantay; ginagamit ang mga default na value.
yes-no-help = I-type ang y o n; sa Enter, ang default ang kukunin.
number-choice-help = I-type ang numero ng isang opsyon; sa Enter, ang default ang kukunin.
what-to-do = Ano ang gusto mong gawin?
parent-dir-warning = Babala: Hindi umiiral ang parent folder ng '{ $path }'.
create-dir-prompt = Gawin ang '{ $path }' habang nag-i-install?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Installer ng { $app }
window-repair = { $app } – Pag-aayos
window-uninstall = { $app } – Pag-uninstall
