-- Every SQL text the program sends to the database, as the program builds it (SQL Server
-- dialect, representative arguments). The corpus test translates each entry for the
-- embedded engine and prepares the result against the fixture schema.
--
-- Format: entries are separated by a line holding only --@@ ; the first line of an entry,
-- when it starts with --#, names it. {CR} and {LF} stand for carriage return and line
-- feed inside an entry ({CRLF} for both); other line breaks of an entry are line feeds.
-- The "@Admin_" marker is never here: the database class removes it before execution.
-- ALTER TABLE entries are executed as well, so later entries see the columns they add
-- (TA_PAISES starts without TRANSMISION, as the export expects of some databases).
--@@
--# admin check (DatosTabla, trimmed text key)
SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='JUAN' 
--@@
--# DatosTabla untrimmed key with condition
SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE nombre ='JUAN'  AND GRUPO = ''
--@@
--# DatosTabla numeric key
SELECT TOP 1 * FROM V_TA_RUBROS with(nolock)  WHERE IDRUBRO = 5
--@@
--# ExisteEnTabla text key
SELECT TOP 1  * FROM V_TA_UNIDAD with(nolock)  WHERE LTRIM(RTRIM(IDUNIDAD)) ='UN'
--@@
--# ExisteEnTabla with condition (transmission form)
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)  WHERE  TRANSMISION= 15 AND TIPO='M'
--@@
--# ExisteEnTabla number
SELECT TOP 1 * FROM V_TA_RUBROS with(nolock)  WHERE IDRUBRO = 5
--@@
--# ExisteEnTabla date (ISO literal)
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)  WHERE FECHA = '2026-12-12T00:00:00' 
--@@
--# ExisteEnTabla other type
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)  WHERE TIPO = 'M'
--@@
--# ExisteEnTablaST text key
SELECT * FROM V_TA_UNIDAD with(nolock)   WHERE IDUNIDAD ='UN'
--@@
--# ExisteEnTablaST with condition
SELECT * FROM MV_TRANSMISIONES with(nolock)   WHERE  TRANSMISION= 15 AND TIPO='M'
--@@
--# accounting entry check of the voucher-action export
SELECT TOP 1 * FROM mv_asientos with(nolock)  WHERE  TC = 'FA' AND SUCURSAL = '0001' AND NUMERO = '00000123' AND LETRA = 'A' AND TIPO_REG = 'V' AND PERIODO = '2026' AND MES_OPERATIVO = '12' AND [NUMERO ASIENTO] = '45'
--@@
--# BuscaMaximo with the article-code rule
SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS WHERE substring(ltrim(idarticulo),1,1)<>'0'
--@@
--# BuscaMaximo without condition
SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS
--@@
--# BuscaMinimo
SELECT MIN(TRANSMISION) AS MENOR FROM MV_TRANSMISIONES  with(nolock)  WHERE TIPO='M'
--@@
--# BuscaUltimoCodigo (next transmission number)
SELECT MAX(Transmision) AS MAYOR FROM MV_TRANSMISIONES WHERE  TIPO='M'
--@@
--# AddField, nullable
ALTER TABLE dbo.TA_PAISES ADD Transmision INT Null 
--@@
--# AddField with default
ALTER TABLE dbo.TA_PAISES ADD ACTIVO BIT Not Null  CONSTRAINT DF_TA_PAISES_ACTIVO DEFAULT (1)
--@@
--# AddField text column
ALTER TABLE dbo.TA_PAISES ADD OBSERVACION VARCHAR(50) Null 
--@@
--# Cfg
SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'RETAIL'
--@@
--# Cfg before the table name is set
SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'I4_MAIL'
--@@
--# GrabaCfgKZ
SELECT * FROM ta_configuracion with(nolock)  WHERE CLAVE = 'TimeOut'
--@@
--# user settings
Select * from ta_usuarios  with(nolock)  where Nombre = 'JUAN'
--@@
--# audit task lookup
SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = 'JUAN ') AND (TA_MENU.Proceso LIKE '%VELOMAR%')
--@@
--# audit row, as one transaction script (CR separated)
BEGIN TRANSACTION {CR}{CR}{CR}INSERT INTO Control_Acceso (Maquina,Usuario,Formulario,Tarea,Ingreso,NombreUsuario) VALUES ('PC-01','JUAN','VELOMAR','','12/12/26 18:30','juan'){CR}
--@@
--# script end
COMMIT TRANSACTION
--@@
--# script failure
ROLLBACK TRANSACTION
--@@
--# id of the audit row
SELECT @@IDENTITY AS id
--@@
--# audit exit time
UPDATE CONTROL_ACCESO  SET EGRESO = '12/12/26 18:45' WHERE EGRESO IS NULL AND  ID = 7
--@@
--# field/value UPDATE with bare condition
UPDATE Control_Acceso SET Tarea = 'MENU',EGRESO = Null  WHERE ID = 5
--@@
--# field/value script of two statements
BEGIN TRANSACTION {CR}{CR}{CR}INSERT INTO TA_CONFIGURACION (CLAVE,VALOR) VALUES ('X1','SI'){CR}UPDATE TA_CONFIGURACION SET VALOR = 'NO'  WHERE CLAVE = 'X1'{CR}
--@@
--# error row recordset
select  top 1 * from AUX_ERR  with(nolock) 
--@@
--# server date
select  getDate() as fecha
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  '            7790001000012'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '                      101'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra =  '            7790001000012'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '           17790001000019'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA1 = '            7790001000029'
--@@
--# article and account lookups
SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '                    A-100' and IDLISTA = '   1' AND TIPOLISTA = 'C'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '                      101'
--@@
--# article and account lookups
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '                    A-100' and CuentaProveedor = 'P001'
--@@
--# article and account lookups
SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  'C-77'
--@@
--# article and account lookups
SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  'C001'
--@@
--# lookup definitions
select DESCRIPCION,IDUNIDAD from V_TA_UNIDAD 
--@@
--# lookup definitions
select NOMBRE,NOMBRE from TA_USUARIOS 
--@@
--# lookup definitions
select NOMBRE,IDTECNICO from V_TA_TECNICOS 
--@@
--# lookup definitions
select DESCRIPCION,IDCOND_CPRA_VTA from V_TA_CPRA_VTA WHERE DIAS > 0
--@@
--# lookup definitions
select NOMBRE,IDLISTA from V_MA_PRECIOSCAB 
--@@
--# lookup definitions
select DESCRIPCION,PERIODO from MV_EJERCICIOS 
--@@
--# lookup definitions
select DESCRIPCION,CODIGO from TA_ESTADOS 
--@@
--# lookup definitions
select DESCRIPCION,IDARTICULO from V_MA_ARTICULOS 
--@@
--# form recordset
SELECT top 1 * FROM MV_TRANSMISIONES with(nolock)
--@@
--# unfinished transmissions (ISO date literal)
Select * from mv_transmisiones where tipo = 'M' and fecha >= '2005-09-28' and FECHAFIN IS NULL AND NOT LOG IS NULL AND (ANULADO=0 OR ANULADO IS NULL)
--@@
--# responsible-user lookup
SELECT NOMBRE,SISTEMA  FROM TA_USUARIOS WHERE SISTEMA = 'CN000PR' ORDER BY NOMBRE 
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_UNIDAD
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_RUBROS
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_TIPOARTICULO
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_POLITICAPRECIOS
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_PERCEPCION
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_FAMILIAS
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_TARIFAFLETE
--@@
--# control-file section
SELECT TOP 1 * FROM TA_ESTADOS
--@@
--# control-file section
SELECT TOP 1 * FROM TA_PAISES
--@@
--# control-file section
SELECT TOP 1 * FROM TA_TIPODOCUMENTO
--@@
--# control-file section
SELECT TOP 1 * FROM TA_CONDIVA
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_CPRA_VTA
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_CATEGORIA
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_VENDEDORES
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_MOTIVOCPRA
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_MOTIVOVTA
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_DEPOSITO
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_TECNICOS
--@@
--# control-file section
SELECT TOP 1 * FROM MA_CUENTAS
--@@
--# control-file section
SELECT TOP 1 * FROM MA_CUENTASADIC
--@@
--# control-file section
SELECT TOP 1 * FROM V_TA_TAREAS
--@@
--# control-file section
SELECT TOP 1 * FROM V_MA_INSUMOS
--@@
--# control-file section
SELECT TOP 1 * FROM V_MA_INSUMOSTAREAS
--@@
--# control-file section
SELECT TOP 1 * FROM V_MA_ARTICULOS
--@@
--# control-file section
SELECT TOP 1 * FROM S_TA_EQUIV
--@@
--# control-file section
SELECT TOP 1 * FROM V_MA_PRECIOSCAB
--@@
--# control-file section
SELECT TOP 1 * FROM V_MA_PRECIOS
--@@
--# control-file section, user who is not an administrator
SELECT TOP 1 * FROM SS_MA_CUENTAS
--@@
--# control-file section, user who is not an administrator
SELECT TOP 1 * FROM SS_V_TA_DEPOSITO
--@@
--# control-file section, user who is not an administrator
SELECT TOP 1 * FROM SS_V_TA_FAMILIAS
--@@
--# closing update
UPDATE MV_Transmisiones SET Registros_Enviados = 120, FECHAFIN = '2026-12-12T18:30:00'  where transmision = 15 and tipo = 'M'
--@@
--# export selection
SELECT * FROM V_TA_UNIDAD  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_UNIDAD  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_RUBROS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_RUBROS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_TIPOARTICULO  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_TIPOARTICULO  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_POLITICAPRECIOS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_POLITICAPRECIOS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_PERCEPCION  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_PERCEPCION  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_FAMILIAS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_FAMILIAS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_TARIFAFLETE  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_TARIFAFLETE  with(nolock)  
--@@
--# export selection
SELECT * FROM TA_ESTADOS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM TA_ESTADOS  with(nolock)  
--@@
--# export selection
SELECT * FROM TA_PAISES  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM TA_PAISES  with(nolock)  
--@@
--# export selection
SELECT * FROM TA_TIPODOCUMENTO  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM TA_TIPODOCUMENTO  with(nolock)  
--@@
--# export selection
SELECT * FROM TA_CONDIVA  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM TA_CONDIVA  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_CPRA_VTA  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_CPRA_VTA  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_CATEGORIA  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_CATEGORIA  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_VENDEDORES  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_VENDEDORES  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_MOTIVOCPRA  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_MOTIVOCPRA  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_MOTIVOVTA  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_MOTIVOVTA  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_DEPOSITO  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_DEPOSITO  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_TECNICOS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_TECNICOS  with(nolock)  
--@@
--# export selection
SELECT * FROM MA_CUENTAS with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM MA_CUENTAS with(nolock)   
--@@
--# export selection
SELECT * FROM MA_CUENTASADIC  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM MA_CUENTASADIC  with(nolock)  
--@@
--# export selection
SELECT * FROM V_TA_TAREAS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_TA_TAREAS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_MA_INSUMOS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_MA_INSUMOS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_MA_INSUMOSTAREAS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_MA_INSUMOSTAREAS  with(nolock)  
--@@
--# export selection
SELECT * FROM V_MA_ARTICULOS with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_MA_ARTICULOS with(nolock)  
--@@
--# export selection
SELECT * FROM S_TA_EQUIV with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM S_TA_EQUIV with(nolock)   
--@@
--# export selection
SELECT * FROM V_MA_PRECIOSCAB with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_MA_PRECIOSCAB with(nolock)   
--@@
--# export selection
SELECT * FROM V_MA_PRECIOS with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM V_MA_PRECIOS with(nolock)   
--@@
--# export selection
SELECT * FROM B_CODIGOS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM B_CODIGOS  with(nolock)  
--@@
--# export selection
SELECT * FROM B_ALIAS  with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL) 
--@@
--# export selection, retransmitting
SELECT * FROM B_ALIAS  with(nolock)  
--@@
--# export selection by price list
SELECT * FROM V_MA_PRECIOS with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  and IDLISTA = '   1' 
--@@
--# export selection by price list, retransmitting
SELECT * FROM V_MA_PRECIOS with(nolock)   where  IDLISTA = '   1' 
--@@
--# export selection by price list
SELECT * FROM V_MA_PRECIOSCAB with(nolock)  WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  and IDLISTA = '   1' 
--@@
--# export selection by price list, retransmitting
SELECT * FROM V_MA_PRECIOSCAB with(nolock)   where  IDLISTA = '   1' 
--@@
--# export selection by price list
SELECT * FROM V_MA_ARTICULOS V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo  and IDLISTA = '   1' 
--@@
--# export selection by price list, retransmitting
SELECT * FROM V_MA_ARTICULOS V_MA_ARTICULOS with(nolock)  INNER JOIN V_MA_Precios ON V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo  where  IDLISTA = '   1' 
--@@
--# export selection by price list
SELECT * FROM S_TA_EQUIV S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = V_MA_Precios.IdArticulo  and IDLISTA = '   1' 
--@@
--# export selection by price list, retransmitting
SELECT * FROM S_TA_EQUIV S_TA_EQUIV with(nolock)  INNER JOIN V_MA_Precios ON S_TA_EQUIV.IDARTICULO = V_MA_Precios.IdArticulo  where  IDLISTA = '   1' 
--@@
--# entry selection
SELECT * FROM MV_ASIENTOS with(nolock) WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  AND LTRIM(UNEGOCIO ) ='1' ORDER BY PERIODO, TIPO_REG, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, CUENTA
--@@
--# entry selection, retransmitting
SELECT * FROM MV_ASIENTOSCCOSTO with(nolock) WHERE (TRANSMISION<>0 OR TRANSMISION=0 OR TRANSMISION IS NULL)  and LTRIM(UNEGOCIO) = '1' ORDER BY PERIODO, TIPO_REG, MES_OPERATIVO, [NUMERO ASIENTO], SECUENCIA, CUENTA
--@@
--# configuration selection
SELECT * FROM TA_CONFIGURACION with(nolock)   WHERE( (TRANSMISION=0 OR TRANSMISION IS NULL) ) AND CLAVE LIKE '%DIGITOS%'
--@@
--# configuration selection, retransmitting
SELECT * FROM TA_CONFIGURACION with(nolock)   WHERE CLAVE LIKE '%DIGITOS%'
--@@
--# voucher actions selection
SELECT * FROM V_MV_CPTEACCIONES  WHERE( (TRANSMISION=0 OR TRANSMISION IS NULL) ) AND TIPO_ACCION='B'
--@@
--# voucher actions selection, retransmitting
SELECT * FROM V_MV_CPTEACCIONES   WHERE TIPO_ACCION='B' 
--@@
--# application selection
SELECT * FROM MV_APLICACION with(nolock)   WHERE (TRANSMISION=0 OR TRANSMISION IS NULL)  AND  LTRIM(UNEGOCIO) = '1'
--@@
--# application selection, retransmitting
SELECT * FROM MV_APLICACION with(nolock)    WHERE  LTRIM(UNEGOCIO) = '1'
--@@
--# deleted price
SELECT TOP 1 * FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES='BAJA'
--@@
--# deleted price of a list
SELECT TOP 1 * FROM V_MV_PRECIOSHIS WHERE OBSERVACIONES='BAJA' AND IDLISTA = '   1'
--@@
--# deleted price sent
UPDATE V_MV_PRECIOSHIS SET OBSERVACIONES='BAJA/TRANSMITIDO' WHERE ID=3
--@@
--# deletion line of the price file (run by the receiving side)
DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA='V' AND IDLISTA='   1' AND IDARTICULO='                      101'
--@@
--# log of tables done
UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD,V_TA_RUBROS' FROM MV_TRANSMISIONES WHERE TRANSMISION=15 AND TIPO='M'
--@@
--# row marking
UPDATE V_TA_UNIDAD SET TRANSMISION= 15  WHERE IDUnidad = 'UN  '
--@@
--# row marking
UPDATE V_TA_RUBROS SET TRANSMISION= 15  WHERE IDRUBRO = '5'
--@@
--# row marking
UPDATE V_TA_TIPOARTICULO SET TRANSMISION= 15  WHERE IDTIPO = '   1'
--@@
--# row marking
UPDATE V_TA_POLITICAPRECIOS SET TRANSMISION= 15  WHERE codigo = '   1'
--@@
--# row marking
UPDATE V_TA_PERCEPCION SET TRANSMISION= 15  WHERE IDPERCEPCION = '   1'
--@@
--# row marking
UPDATE V_TA_FAMILIAS SET TRANSMISION= 15  WHERE IdFamilia = '   1'
--@@
--# row marking
UPDATE V_TA_TARIFAFLETE SET TRANSMISION= 15  WHERE IdTarifaFlete = '   1'
--@@
--# row marking
UPDATE TA_ESTADOS SET TRANSMISION= 15  WHERE CODIGO = '   1'
--@@
--# row marking
UPDATE TA_PAISES SET TRANSMISION= 15  WHERE CODIGO = '  AR'
--@@
--# row marking
UPDATE TA_TIPODOCUMENTO SET TRANSMISION= 15  WHERE CODIGO = '  80'
--@@
--# row marking
UPDATE TA_CONDIVA SET TRANSMISION= 15  WHERE CODIGO = '  RI'
--@@
--# row marking
UPDATE V_TA_CPRA_VTA SET TRANSMISION= 15  WHERE IDCOND_CPRA_VTA = '   1'
--@@
--# row marking
UPDATE V_TA_CATEGORIA SET TRANSMISION= 15  WHERE IDCATEGORIA = '   1'
--@@
--# row marking
UPDATE V_TA_VENDEDORES SET TRANSMISION= 15  WHERE idvendedor = '   1'
--@@
--# row marking
UPDATE V_TA_MOTIVOCPRA SET TRANSMISION= 15  WHERE IDMOTIVOCPRA = '   1'
--@@
--# row marking
UPDATE V_TA_MOTIVOVTA SET TRANSMISION= 15  WHERE IDMOTIVOVTA = '   1'
--@@
--# row marking
UPDATE V_TA_DEPOSITO SET TRANSMISION= 15  WHERE IDDEPOSITO = '   1'
--@@
--# row marking
UPDATE V_TA_TECNICOS SET TRANSMISION= 15  WHERE IDTECNICO = '   1'
--@@
--# row marking
UPDATE MA_CUENTAS SET TRANSMISION= 15  WHERE CODIGO='C001'
--@@
--# row marking, code with an apostrophe doubled
UPDATE MA_CUENTAS SET TRANSMISION= 15  WHERE CODIGO='O''NEIL'
--@@
--# row marking
UPDATE MA_CUENTASADIC SET TRANSMISION= 15  WHERE CODIGO = 'C001'
--@@
--# row marking
UPDATE V_TA_TAREAS SET TRANSMISION= 15  WHERE IDTAREA = '   1'
--@@
--# row marking
UPDATE V_MA_INSUMOS SET TRANSMISION= 15  WHERE IDARTICULO = '                      101' and IDARTICULOINSUMO = '                      102'
--@@
--# row marking of a table without dictionary key
UPDATE V_MA_INSUMOSTAREAS SET TRANSMISION= 15 
--@@
--# row marking
UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION= 15  WHERE IDARTICULO = '                      101'
--@@
--# row marking
UPDATE S_TA_EQUIV SET TRANSMISION= 15 WHERE ID=7
--@@
--# row marking
UPDATE V_MA_PRECIOSCAB SET TRANSMISION= 15  WHERE IDLISTA = '   1' and TIPOLISTA = 'V'
--@@
--# row marking
UPDATE V_MA_PRECIOS SET TRANSMISION= 15  WHERE IDLISTA = '   1' and TipoLista = 'V' and IDARTICULO = '                      101'
--@@
--# row marking
UPDATE B_ALIAS SET TRANSMISION= 15  WHERE ID=4
--@@
--# row marking by id
UPDATE V_MV_STOCK SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTE SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTE_OBSERV SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTEDOC SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTEENCOMISION SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTEINSUMOS SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTETAREAS SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTETERCEROS SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE C_MV_CPTE SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE C_MV_CPTE_OBSERV SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE C_MV_CPTEINSUMOS SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE C_MV_CPTETAREAS SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE V_MV_CPTEACCIONES SET TRANSMISION= 15 WHERE ID=9
--@@
--# row marking by id
UPDATE MV_APLICACION SET TRANSMISION= 15 WHERE ID=9
--@@
--# entry marking
UPDATE MV_ASIENTOS SET TRANSMISION= 15  WHERE CUENTA='1.1.01' AND SECUENCIA=1 AND MES_OPERATIVO=12 AND [NUMERO ASIENTO]=45 AND PERIODO='2026' AND TIPO_REG='V'
--@@
--# entry marking
UPDATE MV_ASIENTOSCCOSTO SET TRANSMISION= 15  WHERE CUENTA='1.1.01' AND SECUENCIA=1 AND MES_OPERATIVO=12 AND [NUMERO ASIENTO]=45 AND PERIODO='2026' AND TIPO_REG='V' AND CCOSTO='ADM'
--@@
--# configuration marking
UPDATE TA_CONFIGURACION SET TRANSMISION= 15  WHERE Clave = 'DIGITOS_CUIT'
--@@
--# unattended number
SELECT MAX(Transmision) AS TRANSMISION FROM MV_TRANSMISIONES
--@@
--# unattended log row
INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,FECHA,HORA,Responsable_Envio,registros_enviados,ubicacion_archivo,ANULADO)  VALUES('M','  16','2026-12-12','18:30:00','JUAN','0','C:\ENVIAR',0)
--@@
--# unattended closing update
UPDATE MV_Transmisiones SET Registros_Enviados = 340, FECHAFIN = '2026-12-12T18:31:05'  where transmision = 16 and tipo = 'M'
--@@
--# annulment of applications
SELECT * FROM AUX_MV_APLICACION_TR WHERE TRANSMISION = 40
--@@
--# annulment of applications
DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION=7
--@@
--# annulment walk
SELECT * FROM MV_ASIENTOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update MV_ASIENTOS set transmision = 0  WHERE CUENTA = '1.1.01' AND SECUENCIA = 1 AND TC = 'FA' AND SUCURSAL = '0001' AND NUMERO = '00000123' AND LETRA = 'A'
--@@
--# annulment walk
SELECT * FROM MV_ASIENTOSCCOSTO WHERE TRANSMISION = 40
--@@
--# annulment reset
update MV_ASIENTOSCCOSTO set transmision = 0  WHERE PERIODO = '2026' AND MES_OPERATIVO = 12 AND [NUMERO ASIENTO] = 45 AND CUENTA = '1.1.01' AND SECUENCIA = 1 AND CCOSTO = 'ADM'
--@@
--# annulment walk
SELECT * FROM V_MA_PRECIOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MA_PRECIOS set transmision = 0  WHERE IDLISTA = '   1' AND TipoLista = 'V' AND IDARTICULO = '                      101'
--@@
--# annulment walk
SELECT * FROM V_MA_ARTICULOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MA_ARTICULOS set transmision = 0  WHERE IDARTICULO = '                      101'
--@@
--# annulment walk
SELECT * FROM MA_CUENTAS WHERE TRANSMISION = 40
--@@
--# annulment reset
update MA_CUENTAS set transmision = 0  WHERE codigo = 'C001'
--@@
--# annulment walk
SELECT * FROM MA_CUENTASADIC WHERE TRANSMISION = 40
--@@
--# annulment reset
update MA_CUENTASADIC set transmision = 0  WHERE CODIGO = 'C001'
--@@
--# annulment walk
SELECT * FROM V_TA_VENDEDORES WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_VENDEDORES set transmision = 0  WHERE idvendedor = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_MOTIVOCPRA WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_MOTIVOCPRA set transmision = 0  WHERE IDMOTIVOCPRA = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_MOTIVOVTA WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_MOTIVOVTA set transmision = 0  WHERE IDMOTIVOVTA = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_CPRA_VTA WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_CPRA_VTA set transmision = 0  WHERE IDCOND_CPRA_VTA = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_PERCEPCION WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_PERCEPCION set transmision = 0  WHERE IDPERCEPCION = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_CATEGORIA WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_CATEGORIA set transmision = 0  WHERE IDCATEGORIA = '   1'
--@@
--# annulment walk
SELECT * FROM TA_ESTADOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_ESTADOS set transmision = 0  WHERE CODIGO = '   1'
--@@
--# annulment walk
SELECT * FROM V_TA_BANCOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_BANCOS set transmision = 0  WHERE IDBANCO = ' 011'
--@@
--# annulment walk
SELECT * FROM TA_PAISES WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_PAISES set transmision = 0  WHERE CODIGO = '  AR'
--@@
--# annulment walk
SELECT * FROM TA_TIPODOCUMENTO WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_TIPODOCUMENTO set transmision = 0  WHERE CODIGO = '  80'
--@@
--# annulment walk
SELECT * FROM TA_COMPROBANTES WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_COMPROBANTES set transmision = 0  WHERE CODIGO = '  FA'
--@@
--# annulment walk
SELECT * FROM V_TA_CPTE WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_TA_CPTE set transmision = 0  WHERE CODIGO = '  FA' AND TALONARIO = '0001'
--@@
--# annulment walk
SELECT * FROM MV_EJERCICIOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update MV_EJERCICIOS set transmision = 0  WHERE PERIODO = '2026'
--@@
--# annulment walk
SELECT * FROM TA_CONFIGURACION WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_CONFIGURACION set transmision = 0  WHERE Clave = 'DIGITOS_CUIT'
--@@
--# annulment walk
SELECT * FROM TA_CCOSTO WHERE TRANSMISION = 40
--@@
--# annulment reset
update TA_CCOSTO set transmision = 0  WHERE CODIGO = 'ADM'
--@@
--# annulment walk
SELECT * FROM V_MV_CPTEACCIONES WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTEACCIONES set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND TIPO_ACCION = 'B' AND FECHAHORA = '2026-12-12T10:00:00' AND SYSTEMUSER = 'JUAN'
--@@
--# annulment walk
SELECT * FROM V_MV_CPTE WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTE set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0
--@@
--# annulment walk
SELECT * FROM V_MV_CPTEINSUMOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTEINSUMOS set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND IDARTICULO = '                      101' AND SECUENCIA = 1
--@@
--# annulment walk
SELECT * FROM V_MV_CPTETAREAS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTETAREAS set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND IDTAREA = '   1' AND SECUENCIA = 1
--@@
--# annulment walk
SELECT * FROM V_MV_CPTETERCEROS WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTETERCEROS set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND CUENTA = 'C001' AND DETALLE = 'x'
--@@
--# annulment walk
SELECT * FROM V_MV_CPTE_OBSERV WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_CPTE_OBSERV set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND SECUENCIA = 1
--@@
--# annulment walk
SELECT * FROM C_MV_CPTE WHERE TRANSMISION = 40
--@@
--# annulment reset
update C_MV_CPTE set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND CUENTA = 'C001'
--@@
--# annulment walk
SELECT * FROM C_MV_CPTEINSUMOS WHERE TRANSMISION = 40
--@@
--# annulment reset
update C_MV_CPTEINSUMOS set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND CUENTA = 'C001' AND IDARTICULO = '                      101' AND CANTIDAD = 2.5
--@@
--# annulment walk
SELECT * FROM C_MV_CPTETAREAS WHERE TRANSMISION = 40
--@@
--# annulment reset
update C_MV_CPTETAREAS set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND CUENTA = 'C001' AND IDTAREA = '   1' AND HORAS = 1.5
--@@
--# annulment walk
SELECT * FROM C_MV_CPTE_OBSERV WHERE TRANSMISION = 40
--@@
--# annulment reset
update C_MV_CPTE_OBSERV set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND CUENTA = 'C001' AND TIPO_OBS = 'A'
--@@
--# annulment walk
SELECT * FROM V_MV_STOCK WHERE TRANSMISION = 40
--@@
--# annulment reset
update V_MV_STOCK set transmision = 0  WHERE TC = 'FA' AND IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0 AND SECUENCIA = 1 AND IDARTICULO = '                      101'
--@@
--# annulment reset whose first key is empty
update V_MV_CPTE set transmision = 0  Where IDCOMPROBANTE = '0001000001234' AND IDCOMPLEMENTO = 0
--@@
--# annulment flag
update MV_TRANSMISIONES set anulado = 1 where transmision = 40 and tipo = 'T'
--@@
--# marking by list
UPDATE V_TA_UNIDAD SET TRANSMISION = 15 where (transmision=0 or transmision is null) 
--@@
--# marking by list
UPDATE V_TA_RUBROS SET TRANSMISION = 15 where transmision=0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_TIPOARTICULO SET TRANSMISION = 15 where transmision=0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_POLITICAPRECIOS SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_PERCEPCION SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_FAMILIAS SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_MA_INSUMOS SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_MA_INSUMOSTAREAS SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_TARIFAFLETE SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE MA_CUENTAS SET TRANSMISION = 15 WHERE TRANSMISION=0 or transmision is null
--@@
--# marking by list
UPDATE MA_CUENTASADIC SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE TA_ESTADOS SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE TA_PAISES SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE TA_TIPODOCUMENTO SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE TA_CONDIVA SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_CPRA_VTA SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_CATEGORIA SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_VENDEDORES SET TRANSMISION = 15 WHERE TRANSMISION=0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_MOTIVOCPRA SET TRANSMISION = 15 WHERE TRANSMISION =0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_MOTIVOVTA SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_DEPOSITO SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_TAREAS SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_TA_TECNICOS SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list
UPDATE V_MA_PRECIOSCAB SET TRANSMISION = 15 WHERE TRANSMISION = 0 or transmision is null
--@@
--# marking by list, articles
SELECT  IDARTICULO FROM V_MA_ARTICULOS WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL)
--@@
--# marking by list, articles
UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION = 15 WHERE idarticulo ='                      101'
--@@
--# marking by list, prices
SELECT  IDARTICULO, IDLISTA FROM V_MA_PRECIOS WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL)
--@@
--# marking by list, prices of a list
SELECT  IDARTICULO, IDLISTA FROM V_MA_PRECIOS WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL) AND IDLISTA = '   1'
--@@
--# marking by list, prices
UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, TRANSMISION = 15 WHERE idlista = '   1' and idarticulo ='                      101'
--@@
--# view script statement
SET NOCOUNT ON
--@@
--# view script statement (drop and create)
IF EXISTS (SELECT * FROM dbo.sysobjects WHERE name = 'VT_ARTICULOS_PRECIOS'){CRLF}DROP VIEW dbo.VT_ARTICULOS_PRECIOS{CRLF}
--@@
--# view script statement (create)
CREATE VIEW dbo.VT_ARTICULOS_PRECIOS AS{CRLF}SELECT TOP 100 PERCENT A.IDARTICULO, A.DESCRIPCION, ISNULL(P.PRECIO, 0) AS PRECIO,{CRLF}  RTRIM(A.DESCRIPCION) + ' (' + LTRIM(A.IDUNIDAD) + ')' AS TEXTO{CRLF}FROM dbo.V_MA_ARTICULOS A WITH (NOLOCK){CRLF}LEFT JOIN dbo.V_MA_PRECIOS P WITH (NOLOCK) ON P.IDARTICULO = A.IDARTICULO AND P.TIPOLISTA = 'V'{CRLF}ORDER BY A.IDARTICULO{CRLF}
--@@
--# ExisteEnTablaST existence check (unbounded SELECT, first row read)
SELECT * FROM V_TA_UNIDAD with(nolock)   WHERE IDUNIDAD ='UN'
--@@
--# ExisteEnTabla condition that brings its own where
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)   where TIPO='M'
--@@
--# ExisteEnTabla text key holding an apostrophe
SELECT TOP 1  * FROM V_TA_UNIDAD with(nolock)  WHERE LTRIM(RTRIM(IDUNIDAD)) ='O''B'
--@@
--# DatosTabla date key (ISO literal)
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)  WHERE FECHA = '2026-12-12' 
--@@
--# BuscaMaximo article rule added to a condition
SELECT MAX(IDARTICULO) AS MAYOR FROM V_MA_ARTICULOS WHERE IDRUBRO = 5 and substring(ltrim(idarticulo),1,1)<>'0'
--@@
--# BuscaUltimoCodigo without condition
SELECT MAX(Transmision) AS MAYOR FROM MV_TRANSMISIONES
--@@
--# engine: marking a batch by one key (bound values)
UPDATE V_TA_UNIDAD SET TRANSMISION= 15  WHERE IDUNIDAD IN (?,?)
--@@
--# engine: marking a batch by one key, one row with a Null key
UPDATE V_TA_TIPOARTICULO SET TRANSMISION= 15  WHERE (IDTIPO IN (?) OR IDTIPO IS NULL)
--@@
--# engine: marking a batch by several keys
UPDATE V_MA_PRECIOS SET TRANSMISION= 15  WHERE (IDLISTA = ? and TipoLista = ? and IDARTICULO = ?) OR (IDLISTA = ? and TipoLista = ? and IDARTICULO = ?)
--@@
--# engine: marking a batch by several keys, a Null key
UPDATE V_MA_INSUMOS SET TRANSMISION= 15  WHERE (IDARTICULO = ? and IDARTICULOINSUMO IS NULL)
--@@
--# engine: marking articles
UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION= 15  WHERE IDARTICULO IN (?,?)
--@@
--# engine: marking accounts by code
UPDATE MA_CUENTAS SET TRANSMISION= 15  WHERE CODIGO IN (?,?)
--@@
--# engine: marking by id
UPDATE S_TA_EQUIV SET TRANSMISION= 15 WHERE ID IN (?)
--@@
--# engine: marking by id (aliases)
UPDATE B_ALIAS SET TRANSMISION= 15  WHERE ID IN (?)
--@@
--# engine: marking a table without dictionary key by its id
UPDATE V_MA_INSUMOSTAREAS SET TRANSMISION= 15  WHERE ID IN (?,?)
--@@
--# engine: marking accounting entries
UPDATE MV_ASIENTOS SET TRANSMISION= 15  WHERE (CUENTA = ? AND SECUENCIA = ? AND MES_OPERATIVO = ? AND [NUMERO ASIENTO] = ? AND PERIODO = ? AND TIPO_REG = ?)
--@@
--# engine: marking accounting entries by cost centre
UPDATE MV_ASIENTOSCCOSTO SET TRANSMISION= 15  WHERE (CUENTA = ? AND SECUENCIA = ? AND MES_OPERATIVO = ? AND [NUMERO ASIENTO] = ? AND PERIODO = ? AND TIPO_REG = ? AND CCOSTO = ?)
--@@
--# engine: deleted price sent (id bound)
UPDATE V_MV_PRECIOSHIS SET OBSERVACIONES='BAJA/TRANSMITIDO' WHERE ID=?
--@@
--# engine: log row of a manual transmission (bound values)
INSERT INTO MV_TRANSMISIONES (Tipo,Transmision,fecha,Hora,Responsable_Envio,registros_enviados,ubicacion_archivo,anulado) VALUES (?,?,?,?,?,?,?,?)
--@@
--# engine: log row of the unattended transmission (bound values)
INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,FECHA,HORA,Responsable_Envio,registros_enviados,ubicacion_archivo,ANULADO)  VALUES('M',?,?,?,?,?,?,0)
--@@
--# engine: annulment of a master-data transmission, one table
UPDATE V_TA_UNIDAD SET TRANSMISION = 0 WHERE TRANSMISION = 15
--@@
--# engine: annulment of a master-data transmission, its log row
update MV_TRANSMISIONES set anulado = 1 where transmision = 15 and tipo = 'M'
--@@
--# engine: annulment of a kind-T transmission, one table (set-based)
update MV_ASIENTOS set transmision = 0 WHERE TRANSMISION = 40
--@@
--# engine: annulment of a kind-T transmission, auxiliary application rows
DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION IN (SELECT IDAPLICACION FROM AUX_MV_APLICACION_TR WHERE TRANSMISION = 40)
--@@
--# Cfg of a date key (statement upper-cased as a whole)
SELECT VALOR, VALORAUX FROM TA_CONFIGURACION WITH(NOLOCK)  WHERE CLAVE = '[FECHA HASTA]'
--@@
--# Cfg of a key holding an apostrophe (doubled)
SELECT VALOR, valoraux FROM ta_configuracion with(nolock)  WHERE CLAVE = 'O''BRIEN'
--@@
--# GrabaCfgKZ with the stored (upper-cased) key
SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'TIMEOUT'
--@@
--# user settings, user holding an apostrophe (doubled)
Select * from ta_usuarios  with(nolock)  where Nombre = 'o''neil'
--@@
--# audit task lookup, user holding an apostrophe (doubled)
SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre  FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave  WHERE (TA_TAREAS.USUARIO = 'o''neil ') AND (TA_MENU.Proceso LIKE '%velomar%')
--@@
--# field/value builder: date column in ISO form, numbers with a point, Null
BEGIN TRANSACTION {CR}{CR}{CR}UPDATE MV_TRANSMISIONES SET FECHA = '2024-12-25T00:00:00',registros_enviados = 12.5,LOG = Null  WHERE TRANSMISION = 5{CR}
--@@
--# batched marking, one key
UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION= 15 WHERE IDARTICULO IN (?,?,?)
--@@
--# batched marking, one key with Null
UPDATE V_TA_RUBROS SET TRANSMISION= 15 WHERE (IDRUBRO IN (?,?) OR IDRUBRO IS NULL)
--@@
--# batched marking, composite key
UPDATE V_MA_PRECIOS SET TRANSMISION= 15 WHERE (IDLISTA = ? AND TipoLista = ? AND IDARTICULO = ?) OR (IDLISTA = ? AND TipoLista IS NULL AND IDARTICULO = ?)
--@@
--# batched marking by id
UPDATE S_TA_EQUIV SET TRANSMISION= 15 WHERE ID IN (?,?)
--@@
--# deleted price sent, bound id
UPDATE V_MV_PRECIOSHIS SET OBSERVACIONES='BAJA/TRANSMITIDO' WHERE ID=?
--@@
--# annulment by number
UPDATE MA_CUENTAS SET TRANSMISION = 0 WHERE TRANSMISION = 40
--@@
--# annulment of applications by number
DELETE AUX_MV_APLICACION_TR WHERE IDAPLICACION IN (SELECT IDAPLICACION FROM AUX_MV_APLICACION_TR WHERE TRANSMISION = 40)
--@@
--# bound text key
SELECT * FROM MA_CUENTAS WHERE CODIGO = ?
--@@
--# bound trimmed key
SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) = ?
--@@
--# lookup from the mask file
SELECT TOP 1000 NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES  with(nolock)  ORDER BY NOMBRE
--@@
--# lookup from the mask file with the caller's condition
SELECT TOP 250 RAZON_SOCIAL,CODIGO FROM MA_CUENTAS  with(nolock)  WHERE  (CODIGO > 'A')  ORDER BY RAZON_SOCIAL
--@@
--# lookup statement with the caller's condition
SELECT NOMBRE FROM V_TA_VENDEDORES  WHERE  (IDVENDEDOR <> '') 
--@@
--# lookup field scan: one row for the field names
select top 1 * from V_TA_RUBROS
--@@
--# lookup field scan: the statement built from the fields
SELECT TOP 1000 TRANSMISION,ACTIVO,DESCRIPCION,IDRUBRO FROM V_TA_RUBROS WHERE   (ACTIVO = 1)  ORDER BY DESCRIPCION
--@@
--# lookup from the mask file: articles read the view with the suspension filter
SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION
--@@
--# lookup from the mask file: customers with the caller's condition, suppliers not deregistered
SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE  (CODIGO > 'A')  ORDER BY RAZON_SOCIAL
--@@
SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL
--@@
SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL
--@@
--# lookup statement naming the articles table reads the view
select descripcion from VT_MA_ARTICULOS
--@@
--# lookup field scan of the warehouses: fixed fields with the business unit
SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY IDDEPOSITO
--@@
--# list dialog F12: stock shortage of an article (apostrophes doubled)
INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('2026-12-12T18:30:00','                      104','Galletas D''Angelo','JUAN')
--@@
--# tree dialog accept: position
SELECT TOP 1  * FROM MA_POSICIONES with(nolock)  WHERE LTRIM(RTRIM(IDPOSICION)) ='0101'
--@@
--# list dialog widths: stock lookups share the article view's line
SELECT IDARTICULO FROM VT_MA_ARTICULOS
--@@
--# lookup definition of the users table
select NOMBRE,NOMBRE from TA_USUARIOS  
--@@
--# list dialog F5, contains form with an apostrophe typed
SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES  where NOMBRE like '%o''b%' ORDER BY NOMBRE  
--@@
--# list dialog F5, second condition and starts-with form before GROUP BY
SELECT NOMBRE, COUNT(*) AS N FROM V_TA_VENDEDORES  where NOMBRE like '%ía%'  and NOMBRE like 'M%' GROUP BY NOMBRE ORDER BY NOMBRE  
--@@
--# list dialog F5, typed pattern characters escaped, accumulated with a plain condition
SELECT DESCRIPCION FROM V_MA_ARTICULOS  where DESCRIPCION like '%![50!%]%O''H!_!!%' ESCAPE '!'  and DESCRIPCION like 'caja%' ORDER BY DESCRIPCION  
--@@
--# list dialog F5 with the article prefix
SELECT v_ma_articulos.IDARTICULO, v_ma_articulos.DESCRIPCION FROM v_ma_articulos WHERE ACTIVO = 1  and v_ma_articulos.DESCRIPCION like 'yer%'  
--@@
--# tree dialog: family tree with parents
SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM v_ta_familias a   Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia
--@@
--# tree dialog F5
SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like '%d''x%' order by CODIGO
--@@
--# tree dialog F5, typed pattern characters escaped
SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like '%10!%!_![a!]%' ESCAPE '!' order by CODIGO
--@@
--# tree dialog accept: family, cost centre, account
SELECT TOP 1  * FROM V_TA_FAMILIAS with(nolock)  WHERE LTRIM(RTRIM(IDFAMILIA)) ='0101'
--@@
SELECT TOP 1  * FROM TA_CCOSTO with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='CC1'
--@@
SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='C001'
--@@
--# article lookup by bar code, id and the other bar codes
SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE codigobarra =  '            7790001000012'
--@@
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE IDARTICULO = '                      101'
--@@
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE codigobarra =  '                      101'
--@@
SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRADUN = '           17790001000019'
--@@
SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA1 = '                      101'
--@@
SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB4,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE CODIGOBARRA4 = '                      101'
--@@
--# article lookup by the supplier's price list and by the supplier's code (apostrophes doubled)
SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = '                    A-100' and IDLISTA = '   7' AND TIPOLISTA = 'C'
--@@
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE idarticulo = '                      101'
--@@
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '             x'' OR ''1''=''1' and CuentaProveedor = 'P001'
--@@
SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = 'A.100' and CuentaProveedor = 'P001'
--@@
--# account lookup by code and by optional code
SELECT * FROM MA_CUENTAS  with(nolock)  WHERE Codigo =  'O''NEIL'
--@@
SELECT * FROM MA_CUENTAS  with(nolock)  WHERE CodigoOpcional =  'C-77'
--@@
--# article form: auxiliary code by description, next code per prefix, new code
SELECT * FROM v_ta_rubros with(nolock)   WHERE descripcion ='Bebidas'
--@@
SELECT MAX(IdRubro) AS Maximo From v_ta_rubros WHERE (SUBSTRING(IdRubro, 1, 1) = ' ') 
--@@
SELECT MAX(IdTipo) AS Maximo From V_TA_TipoArticulo WHERE (SUBSTRING(IdTipo, 1, 1) = 'A') 
--@@
insert into v_ta_rubros(idrubro,descripcion) values(' 006','Bebidas')
--@@
insert into V_TA_TipoArticulo(idtipo,descripcion) values('1000','Marca Nueva')
--@@
insert into v_ta_unidad(idUnidad,descripcion) values(' 001','Kilo')
--@@
--# article form: family levels
SELECT * FROM v_ta_familias with(nolock)    where Descripcion = 'Bebidas' and len(ltrim(rtrim(idfamilia))) = 2
--@@
SELECT MAX(Idfamilia) AS Maximo From v_ta_familias WHERE LEN(LTRIM(RTRIM(Idfamilia))) = 2 
--@@
SELECT MAX(Idfamilia) AS Maximo From v_ta_familias WHERE substring(idfamilia,1,2) = '01' and LEN(LTRIM(RTRIM(Idfamilia))) = 4 
--@@
insert into v_ta_familias(idfamilia,descripcion) values('0101','Gaseosas')
--@@
--# article form: colours and sizes in the configuration table
SELECT * FROM TA_CONFIGURACION WHERE VALOR = 'Rojo' AND CLAVE LIKE 'COLOR_ART_%'
--@@
SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE 'Color_ART_%' 
--@@
insert into TA_CONFIGURACION(Grupo,Clave,Valor,Descripcion) values('DATOS','COLOR_ART_Rojo','Rojo','                        1')
--@@
insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) values('DATOS','TALLE_ART_XL','XL','                        1')
--@@
--# article form: code tables on save (apostrophes doubled)
if not exists(select idrubro from v_ta_rubros where idrubro = '   5') {CRLF} insert into v_ta_rubros (idrubro, descripcion) values ('   5','Almacen')
--@@
if exists(select idrubro from v_ta_rubros where idrubro = '   5') {CRLF} update v_ta_rubros set descripcion = 'Almacen y Bazar' where idrubro = '   5' 
--@@
if not exists(select idtipo from v_ta_tipoArticulo where idTipo = '  20') {CRLF} insert into v_ta_TipoArticulo (idTipo, descripcion) values ('  20','Marca')
--@@
if exists(select idtipo from v_ta_tipoArticulo where idTipo = '  20') {CRLF} update v_ta_TipoArticulo set descripcion = 'Marca de O''Neil' where idTipo = '  20' 
--@@
if not exists(select idunidad from v_ta_unidad where idunidad = '  KG') {CRLF} insert into v_ta_unidad (idunidad, descripcion) values ('  KG','Kilogramo')
--@@
if exists(select idunidad from v_ta_unidad where idunidad = '  KG') {CRLF} update v_ta_unidad set descripcion = 'Kilogramo' where idunidad = '  KG' 
--@@
--# article form: repeated supplier article code
select idarticulo from v_ma_articulos where cuentaproveedor= 'P001' and codigoartproveedor='                     X''55'
--@@
--# article form: description labels
SELECT TOP 1 * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='P001' 
--@@
SELECT TOP 1 * FROM v_ta_tipoArticulo with(nolock)  WHERE LTRIM(RTRIM(idTipo)) ='7' 
--@@
--# article form: automatic article code
SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0
--@@
SELECT MAX(IDARTICULO) AS MAXIMO FROM V_MA_ARTICULOS WHERE IDARTICULO > '                      103' and SUBSTRING(IDARTICULO,1,1) = ' ' AND CHARINDEX('e',IDARTIculo,1) = 0
--@@
--# article form: new article, its price row
INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,Exento,Suspendido,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio1, CuentaProveedor, CodigoArtProveedor,RutaImagen) VALUES ('                      103','            7790009999999','Galletitas O''Neil', '  UN',0,0,0,0,'   7',' 006','2026-12-12T19:45:14','2026-12-12T19:45:14',80,121,'P001','                     AB-1','')
--@@
INSERT INTO V_MA_ARTICULOS (IdArticulo,CodigoBarra,Descripcion,IdUnidad,UsaSerie,UsaLote,Exento,Suspendido,idTipo,idRubro, fhultimocosto, fhalta, Costo, precio1, precio2, CuentaProveedor, CodigoArtProveedor,RutaImagen) VALUES ('                      104','            7790009999998','Galletitas', '  UN',0,0,0,0,'   7',' 006','2026-12-12T19:45:14','2026-12-12T19:45:14',80,121,80,'P001','                     AB-1','/srv/velomar/imagenes/104.jpg')
--@@
INSERT INTO V_MA_PRECIOS (IDLISTA,Nombre,IdArticulo,ConIVA,Precio1,Precio2,Precio3,Precio4,Precio5,TipoLista) VALUES ('   1','Galletitas O''Neil','                      103',1,0,0,0,0,0,'V')
--@@
UPDATE V_MA_PRECIOS SET PRECIO1=121 WHERE IDARTICULO='                      103' AND IDLISTA='   1'
--@@
--# article form: saving an existing article as one script
SELECT * FROM V_MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='                      101'
--@@
SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> '                      300' AND IDUNIDAD='  UN' AND PARATODOS=1) OR (IDARTICULO <> '                      300' AND IDUNIDAD_EQUIV='  UN' AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE
--@@
BEGIN TRANSACTION {CR}{CR}{CR}UPDATE v_ma_articulos SET IdArticulo = '                      101',Descripcion = 'Yerba 1kg Suave',Precio1 = 150,IdUnidad = '  UN',IdRubro = '   5',IdTipo = '   7',IdFamilia = '',Costo = 80,CodigoBarra = '            7790001000012',TasaIVA = 21,CodigoArtProveedor = '                     X-55',CuentaProveedor = 'P001',RutaImagen = '',DESDETRIGGER = '0'  Where IdArticulo = '                      101'{CR}UPDATE V_MA_PRECIOS SET PRECIO1 = 150,IDMONEDA = '   1'  Where IdArticulo = '                      101' AND IDLISTA='   1'{CR}
--@@
BEGIN TRANSACTION {CR}{CR}{CR}INSERT INTO v_ma_articulos (IdArticulo,Descripcion,Precio1,IdUnidad,IdRubro,IdTipo,IdFamilia,Costo,CodigoBarra,TasaIVA,CodigoArtProveedor,CuentaProveedor,RutaImagen,DESDETRIGGER) VALUES ('                      300','Nuevo',10,'  UN','    ','    ','',0,'                         ',21,'                         ','','','0'){CR}delete s_ta_equiv where idarticulo = '                      300' and idunidad = '  KG' and IDUNIDAD_EQUIV = '  UN'{CR}INSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) VALUES ('                      300','  KG','  UN',0.5,'1'){CR}
--@@
BEGIN TRANSACTION {CR}{CR}{CR}INSERT INTO V_MA_PRECIOS (IDLISTA,NOMBRE,IDARTICULO,COSTO,PRECIO1,IDMONEDA,TIPOLISTA,DESCRIPCIONARTICULO,RUBRO,Idunidad) VALUES ('   1','Lista general','                      102',50,60,'   1','V','Azucar','   5','  UN'){CR}
--@@
--# article form: automatic bar code after a save
SELECT * FROM v_ma_articulos WHERE IDARTICULO = '                      101'
--@@
--# unfinished transmissions (the form's text: ISO date and time)
Select * from mv_transmisiones where tipo = 'M' and fecha >= '2005-09-28T00:00:00' and FECHAFIN IS NULL AND NOT LOG IS NULL AND (ANULADO=0 OR ANULADO IS NULL)
--@@
--# marking by list, articles (a sent row keeps its number)
UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION = 15 WHERE idarticulo ='                      101' AND (TRANSMISION = 0 OR TRANSMISION IS NULL)
--@@
--# marking by list, prices (a sent row keeps its number)
UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, TRANSMISION = 15 WHERE idlista = '   1' and idarticulo ='                      101' AND (TRANSMISION = 0 OR TRANSMISION IS NULL)
--@@
--# DatosTabla date key (ISO date and time)
SELECT TOP 1 * FROM MV_TRANSMISIONES with(nolock)  WHERE FECHA = '2026-12-12T00:00:00' 
--@@
--# closing update at midnight (the time part is always written)
UPDATE MV_Transmisiones SET Registros_Enviados = 0, FECHAFIN = '2026-12-13T00:00:00'  where transmision = 15 and tipo = 'M'
--@@
--# leftover archive: closed and not annulled
SELECT COUNT(*) AS CERRADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = 15 AND TIPO = 'M' AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0
--@@
--# leftover archive: annulled
SELECT COUNT(*) AS ANULADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = 15 AND TIPO = 'M' AND COALESCE(ANULADO, 0) <> 0
--@@
--# the closing takes the log row first, only while it is not annulled
UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION = 15 AND TIPO = 'M' AND (ANULADO = 0 OR ANULADO IS NULL)
--@@
--# the annulment takes the log row first, only while it is unfinished
UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION = 15 AND TIPO = 'M' AND FECHAFIN IS NULL AND (ANULADO = 0 OR ANULADO IS NULL)
--@@
--# a run takes its number: the number's rows held, only while none carries it
UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TIPO = 'M' AND TRANSMISION = 16
--@@
--# a run takes its number: the new row's ID read back
SELECT MAX(ID) AS ID FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 16
--@@
--# a run that stopped before its control file gives its row back
DELETE FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = 16 AND ID = 7 AND FECHAFIN IS NULL AND LOG IS NULL
--@@
--# log of tables done, on the run's own row
UPDATE MV_TRANSMISIONES SET LOG='V_TA_UNIDAD' FROM MV_TRANSMISIONES WHERE TRANSMISION=16 AND TIPO='M' AND ID = 7
--@@
--# closing update, on the run's own row
UPDATE MV_Transmisiones SET Registros_Enviados = 120, FECHAFIN = '2026-12-12T18:30:00'  where transmision = 16 and tipo = 'M' AND ID = 7
--@@
--# the annulment of the form's offer takes its row first
UPDATE MV_TRANSMISIONES SET ANULADO = ANULADO WHERE TRANSMISION = 16 AND TIPO = 'M' AND ID = 7 AND FECHAFIN IS NULL AND (ANULADO = 0 OR ANULADO IS NULL)
--@@
--# the annulment of the form's offer flags its row
update MV_TRANSMISIONES set anulado = 1 where transmision = 16 and tipo = 'M' AND ID = 7
--@@
--# the annulment of kind T: a row of the number exists
SELECT COUNT(*) AS FILAS FROM MV_TRANSMISIONES WHERE TRANSMISION = 41 AND TIPO = 'T'
--@@
--# the annulment of a row whose number another row delivered
SELECT COUNT(*) AS ENTREGADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = 16 AND TIPO = 'M' AND ID <> 7 AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0
--@@
--# leftover archive of a number rows share: the rows
SELECT ID FROM MV_TRANSMISIONES WHERE TRANSMISION = 16 AND TIPO = 'M' ORDER BY ID
--@@
--# leftover archive of a number rows share: the folders they name
SELECT ubicacion_archivo FROM MV_TRANSMISIONES WHERE TRANSMISION = 16 AND TIPO = 'M' ORDER BY ID
--@@
--# leftover archive of a number rows share: the state of one row
SELECT COUNT(*) AS CERRADAS FROM MV_TRANSMISIONES WHERE TRANSMISION = 16 AND TIPO = 'M' AND ID = 7 AND NOT FECHAFIN IS NULL AND COALESCE(ANULADO, 0) = 0
