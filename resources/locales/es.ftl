
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Le damos la bienvenida al asistente de instalación
theme = Tema:
theme-auto = 🔄 Detección automática
theme-light = ☀ Claro
theme-dark = 🌙 Oscuro
quick-install = Instalación rápida
customize = Personalizar...
quick-install-prompt = ¿Desea usar la instalación rápida con la configuración predeterminada?
read-license-button = Leer la licencia
read-license-prompt = (o «l» para leer el texto completo de la licencia):
license-header = Licencia
press-enter-to-return = Presione Entrar para volver...
press-enter-to-continue = Presione Entrar para continuar...
pager-continue = -- Más -- (Entrar para continuar, q para cerrar):
intro-invalid-input = Escriba «y» o «n», o «l» para ver la licencia.
prompt-invalid-yes-or-no = Escriba «y» o «n».
prompt-enter-choice = Escriba una opción [1-{ $choice }, predeterminada={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Opciones de instalación
install-dir = Carpeta de instalación:
storage-dir = Carpeta de almacenamiento:
add-to-start-menu = Agregar al menú Inicio:
add-to-dock = Agregar al Dock:
add-desktop-shortcut = Agregar un acceso directo en el escritorio:
add-to-path = Agregar a PATH:
language = Idioma 🌏︎:
storage-dir-note = Nota: la carpeta de almacenamiento se usará para bases de datos, registros y datos de usuario. Asegúrese de que haya suficiente espacio disponible en el disco.
browse = Examinar...
options-configured = Las opciones se configuraron correctamente.
parent-directory-not-exists = Advertencia: la carpeta principal «{ $path }» no existe.
create-dir-during-installation = ¿Desea crearla durante la instalación?
enter-number-range = Escriba un número entre 1 y { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Seleccionar una carpeta
file-picker-select-folder = Seleccionar carpeta
file-picker-select-file = Seleccionar archivo
file-picker-save-file = Guardar archivo
file-picker-back = Atrás (Alt+B)
file-picker-forward = Adelante (Alt+F)
file-picker-up = Subir (Alt+U)
file-picker-refresh = Actualizar (Alt+R)
file-picker-new-folder = Nueva carpeta (Alt+N)
file-picker-create = Crear (Alt+E)
file-picker-cancel-new-folder = Cancelar (Alt+A)
file-picker-more-menu = Más opciones
file-picker-show-hidden = Mostrar archivos ocultos (Alt+H)
file-picker-path = Ruta:
file-picker-file-name = Nombre de archivo:
file-picker-places = Ubicaciones
file-picker-home = Carpeta personal
file-picker-desktop = Escritorio
file-picker-documents = Documentos
file-picker-downloads = Descargas
file-picker-this-pc = Este equipo
file-picker-empty = (vacía)
file-picker-invalid-path = Ruta no válida: { $path }
file-picker-folder-exists = «{ $name }» ya existe
file-picker-create-folder-failed = No se pudo crear la carpeta: { $error }
file-picker-folder-name-empty = El nombre de la carpeta no puede estar vacío
file-picker-ok = Aceptar

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Seleccionar componentes
components-instruction = Elija los componentes que desea instalar:
complete = Completa
complete-tooltip = Seleccionar todos los componentes opcionales para una instalación completa
minimal = Mínima
minimal-tooltip = Seleccionar solo los componentes necesarios para una instalación mínima
selected-size = Seleccionado: { $selected } (de { $total } en total)
storage-space-note = Estos tamaños de archivo reflejan el espacio que necesita la propia aplicación. Sus documentos ocuparán espacio adicional; si no está seguro de cuánto necesitará, le recomendamos disponer de al menos 20 GB libres.
required = (obligatorio)
toggle-prompt = Escriba el número del componente que desea activar o desactivar:
option-toggle = Activar/desactivar
option-continue = Continuar

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Instalando...
overall-progress = Progreso total (archivos): { $completed }/{ $total }
current-file = Archivo actual: { $path }
chunk-progress = Bloque { $current }/{ $total }
installation-log = Registro de instalación:
starting-installation = Iniciando la instalación...
downloading-file = Descargando: { $path } (bloques: { $chunks })
downloading-chunk = Descargando el bloque { $current }/{ $total }...
using-cached-chunk = Usando el bloque { $current }/{ $total } de la caché
file-installed = Instalado: { $path } (bytes: { $size })
retry-error = Reintento { $attempt }/{ $max }: { $message }
error = Error: { $message }
retry = Reintentar
cancel = Cancelar
installation-complete-count = Instalación completada. Archivos instalados: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = ¡Instalación completada!
install-success = { $app } se instaló correctamente.
quick-install-success = { $app } ya está instalado correctamente.
launch-after-install = Iniciar { $app } al cerrar
finish = Finalizar
summary = Resumen:
start-menu-shortcut = Acceso directo en el menú Inicio: { $value }
dock-shortcut = Acceso directo en el Dock: { $value }
desktop-shortcut = Acceso directo en el escritorio: { $value }
added-to-path = Agregado a PATH: { $value }
yes = Sí
no = No
launch-now-prompt = ¿Desea iniciar { $app } ahora?
launching = Iniciando { $app }...
thank-you = ¡Gracias por instalar { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Reparar la instalación
repair-description = Se comprobará y reparará su instalación. Los archivos que falten o estén dañados se volverán a descargar.
current-installation = Instalación actual:
location = Ubicación: { $path }
start-repair = Iniciar la reparación
starting-repair = Iniciando la reparación...
continue-repair-prompt = ¿Desea continuar con la reparación?
repair-cancelled = Reparación cancelada.
repair-complete = ¡Reparación completada!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Desinstalar { $app }
uninstall-warning = Advertencia: se quitará la aplicación del sistema.
will-be-removed = Se quitarán los siguientes elementos:
application-files = Archivos de la aplicación: { $path }
desktop-shortcuts = Accesos directos (menú Inicio/Dock y escritorio)
path-modifications = Cambios en PATH
data-not-removed = Nota: sus archivos de datos NO se quitarán.
data-location = Ubicación de los datos: { $path }
uninstall = Desinstalar
starting-uninstall = Iniciando la desinstalación...
confirm-uninstall-prompt = ¿Está seguro de que desea desinstalar?
uninstall-cancelled = Desinstalación cancelada.
removing-files = Quitando archivos...
uninstall-complete = { $app } se desinstaló.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Atrás
next = Siguiente →
install = Instalar →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Este asistente le guiará durante el proceso de instalación. Puede personalizar las opciones de instalación o usar los valores predeterminados.
unattended-mode = Modo desatendido: se usarán los valores predeterminados.
yes-no-help = Escriba y o n; Entrar acepta el valor predeterminado.
number-choice-help = Escriba el número de una opción; Entrar acepta el valor predeterminado.
what-to-do = ¿Qué desea hacer?
parent-dir-warning = Advertencia: la carpeta principal de «{ $path }» no existe.
create-dir-prompt = ¿Desea crear «{ $path }» durante la instalación?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Instalador de { $app }
window-repair = { $app } – Reparación
window-uninstall = { $app } – Desinstalación
