
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Witamy w kreatorze instalacji
theme = Motyw:
theme-auto = 🔄 Automatyczny
theme-light = ☀ Jasny
theme-dark = 🌙 Ciemny
quick-install = Szybka instalacja
customize = Dostosuj...
quick-install-prompt = Czy użyć szybkiej instalacji z ustawieniami domyślnymi?
read-license-button = Przeczytaj licencję
read-license-prompt = (lub „l”, aby przeczytać pełny tekst licencji):
license-header = Licencja
press-enter-to-return = Naciśnij Enter, aby wrócić...
press-enter-to-continue = Naciśnij Enter, aby kontynuować...
pager-continue = -- Więcej -- (Enter – dalej, q – zamknij):
intro-invalid-input = Wpisz „y” lub „n” albo „l”, aby zobaczyć licencję.
prompt-invalid-yes-or-no = Wpisz „y” lub „n”.
prompt-enter-choice = Wybierz opcję [1-{ $choice }, domyślnie={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Opcje instalacji
install-dir = Folder instalacji:
storage-dir = Folder danych:
add-to-start-menu = Dodaj do menu Start:
add-to-dock = Dodaj do Docka:
add-desktop-shortcut = Dodaj skrót na pulpicie:
add-to-path = Dodaj do zmiennej PATH:
language = Język 🌏︎:
storage-dir-note = Uwaga: folder danych będzie używany do przechowywania baz danych, dzienników i danych użytkownika. Upewnij się, że na dysku jest wystarczająco dużo wolnego miejsca.
browse = Przeglądaj...
options-configured = Opcje zostały skonfigurowane.
parent-directory-not-exists = Ostrzeżenie: folder nadrzędny „{ $path }” nie istnieje.
create-dir-during-installation = Czy utworzyć go podczas instalacji?
enter-number-range = Wpisz liczbę od 1 do { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Wybierz folder
file-picker-select-folder = Wybierz folder
file-picker-select-file = Wybierz plik
file-picker-save-file = Zapisz plik
file-picker-back = Wstecz (Alt+B)
file-picker-forward = Dalej (Alt+F)
file-picker-up = W górę (Alt+U)
file-picker-refresh = Odśwież (Alt+R)
file-picker-new-folder = Nowy folder (Alt+N)
file-picker-create = Utwórz (Alt+E)
file-picker-cancel-new-folder = Anuluj (Alt+A)
file-picker-more-menu = Więcej opcji
file-picker-show-hidden = Pokaż ukryte pliki (Alt+H)
file-picker-path = Ścieżka:
file-picker-file-name = Nazwa pliku:
file-picker-places = Miejsca
file-picker-home = Folder domowy
file-picker-desktop = Pulpit
file-picker-documents = Dokumenty
file-picker-downloads = Pobrane
file-picker-this-pc = Ten komputer
file-picker-empty = (pusty)
file-picker-invalid-path = Nieprawidłowa ścieżka: { $path }
file-picker-folder-exists = „{ $name }” już istnieje
file-picker-create-folder-failed = Nie można utworzyć folderu: { $error }
file-picker-folder-name-empty = Nazwa folderu nie może być pusta
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Wybierz składniki
components-instruction = Wybierz składniki do zainstalowania:
complete = Pełna
complete-tooltip = Wybierz wszystkie składniki opcjonalne, aby wykonać pełną instalację
minimal = Minimalna
minimal-tooltip = Wybierz tylko wymagane składniki, aby wykonać minimalną instalację
selected-size = Wybrano: { $selected } (łącznie: { $total })
storage-space-note = Podane rozmiary plików dotyczą miejsca potrzebnego samej aplikacji. Twoje dokumenty zajmą dodatkowe miejsce; jeśli nie wiesz, ile będzie potrzebne, zalecamy co najmniej 20 GB wolnego miejsca.
required = (wymagany)
toggle-prompt = Wpisz numer składnika, aby go zaznaczyć lub odznaczyć:
option-toggle = Zaznacz/odznacz
option-continue = Kontynuuj

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Instalowanie...
overall-progress = Postęp ogólny (pliki): { $completed }/{ $total }
current-file = Bieżący plik: { $path }
chunk-progress = Fragment { $current }/{ $total }
installation-log = Dziennik instalacji:
starting-installation = Rozpoczynanie instalacji...
downloading-file = Pobieranie: { $path } (liczba fragmentów: { $chunks })
downloading-chunk = Pobieranie fragmentu { $current }/{ $total }...
using-cached-chunk = Używanie fragmentu { $current }/{ $total } z pamięci podręcznej
file-installed = Zainstalowano: { $path } (rozmiar w bajtach: { $size })
retry-error = Ponowna próba { $attempt }/{ $max }: { $message }
error = Błąd: { $message }
retry = Ponów
cancel = Anuluj
installation-complete-count = Instalacja zakończona. Liczba zainstalowanych plików: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Instalacja zakończona!
install-success = Aplikacja { $app } została pomyślnie zainstalowana.
quick-install-success = Aplikacja { $app } została właśnie pomyślnie zainstalowana.
launch-after-install = Uruchom aplikację { $app } po zamknięciu
finish = Zakończ
summary = Podsumowanie:
start-menu-shortcut = Skrót w menu Start: { $value }
dock-shortcut = Skrót w Docku: { $value }
desktop-shortcut = Skrót na pulpicie: { $value }
added-to-path = Dodano do zmiennej PATH: { $value }
yes = Tak
no = Nie
launch-now-prompt = Czy uruchomić teraz aplikację { $app }?
launching = Uruchamianie aplikacji { $app }...
thank-you = Dziękujemy za zainstalowanie aplikacji { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Napraw instalację
repair-description = Instalacja zostanie sprawdzona i naprawiona. Brakujące lub uszkodzone pliki zostaną pobrane ponownie.
current-installation = Bieżąca instalacja:
location = Lokalizacja: { $path }
start-repair = Rozpocznij naprawę
starting-repair = Rozpoczynanie naprawy...
continue-repair-prompt = Czy kontynuować naprawę?
repair-cancelled = Naprawa anulowana.
repair-complete = Naprawa zakończona!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Odinstaluj aplikację { $app }
uninstall-warning = Ostrzeżenie: aplikacja zostanie usunięta z systemu.
will-be-removed = Zostaną usunięte:
application-files = Pliki aplikacji: { $path }
desktop-shortcuts = Skróty (menu Start/Dock i pulpit)
path-modifications = Zmiany zmiennej PATH
data-not-removed = Uwaga: Twoje pliki danych NIE zostaną usunięte.
data-location = Lokalizacja danych: { $path }
uninstall = Odinstaluj
starting-uninstall = Rozpoczynanie dezinstalacji...
confirm-uninstall-prompt = Czy na pewno chcesz odinstalować aplikację?
uninstall-cancelled = Dezinstalacja anulowana.
removing-files = Usuwanie plików...
uninstall-complete = Aplikacja { $app } została odinstalowana.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Wstecz
next = Dalej →
install = Zainstaluj →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Ten kreator przeprowadzi Cię przez proces instalacji. Możesz dostosować opcje instalacji lub użyć ustawień domyślnych.
unattended-mode = Tryb nienadzorowany – używane są wartości domyślne.
yes-no-help = Wpisz y lub n; Enter wybiera wartość domyślną.
number-choice-help = Wpisz numer opcji; Enter wybiera wartość domyślną.
what-to-do = Co chcesz zrobić?
parent-dir-warning = Ostrzeżenie: folder nadrzędny ścieżki „{ $path }” nie istnieje.
create-dir-prompt = Czy utworzyć „{ $path }” podczas instalacji?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Instalator aplikacji { $app }
window-repair = { $app } – naprawa
window-uninstall = { $app } – dezinstalacja
